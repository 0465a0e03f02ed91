// A mail profile whose user has the add-in installed from its shared library and set up before:
// its options saved in the application-data folder and its first start behind it, so that the
// mail-client host loads it and it starts without the set-up wizard.
#pragma once

#include <filesystem>
#include <ostream>

#include "Common/Options/COptions.h"

namespace tamber::test {

// Creates the profile "Personal Folders" at |profile|, installs the add-in built with the tests
// (TAMBER_ADDIN_FILE) and saves |options| as the user's. Fails the test on any step.
void PrepareInstalledAddIn(const std::filesystem::path& root, const std::filesystem::path& profile,
                           COptions& options, std::ostream& out, std::ostream& err);

}  // namespace tamber::test

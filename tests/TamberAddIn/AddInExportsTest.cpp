// The add-in's shared library offers the mail client the entry points of an in-process COM server
// and nothing else: the add-in's own classes and the modules linked into it stay inside, so they
// can never stand in for, or be stood in for by, another library's code of the same name.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/Support/ElfExports.h"

namespace {

TEST(AddInExportsTest, ExportsOnlyTheComServerEntryPoints) {
  const std::set<std::string> expected{"DllMain", "DllGetClassObject", "DllCanUnloadNow",
                                       "DllRegisterServer", "DllUnregisterServer"};
  EXPECT_EQ(tamber::test::ExportedSymbols(TAMBER_ADDIN_FILE), expected);
}

}  // namespace

/*
 * Lays down the state of an earlier set-up in a fixed sequence, namely mail profile, installed
 * library, the two options files and the FIRST value; each ASSERT returns from this void function
 * alone, so a caller that must stop on failure has to check for one itself.
 */
#include "tests/TamberAddIn/InstalledAddIn.h"

#include <gtest/gtest.h>

#include <sstream>

#include "Platform/Mapi/MapiSession.h"
#include "Platform/Outlook/AddInHost.h"
#include "Platform/Win32/Registry.h"

namespace tamber::test {

namespace fs = std::filesystem;

constexpr char16_t kProductKey[] = u"Software\\Brindlewick\\Tamber Archive for Outlook 2";

void PrepareInstalledAddIn(const fs::path& root, const fs::path& profile, COptions& options,
                           std::ostream& out, std::ostream& err) {
  ASSERT_EQ(platform::mapi::CreateMailProfile(profile, u"Personal Folders"), S_OK);
  ASSERT_EQ(platform::outlook::AddInHost::Install(TAMBER_ADDIN_FILE, out, err), 0);
  const fs::path data = root / "AppData/Roaming/Brindlewick/Tamber Archive for Outlook 2/Data";
  // Creates the missing parents too and accepts a folder that exists already.
  fs::create_directories(data);
  ASSERT_TRUE(options.SaveUserOptions((data / "usroptions.vqx").u16string().c_str()));
  ASSERT_TRUE(options.SaveCustomOptions((data / "cusoptions.xml").u16string().c_str()));
  HKEY key = nullptr;
  // Opens the key when it is there already, so an earlier install or run does not get in the way.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const DWORD notFirst = 0;
  RegSetValueExW(key, u"FIRST", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&notFirst),
                 sizeof notFirst);
  RegCloseKey(key);
}

}  // namespace tamber::test

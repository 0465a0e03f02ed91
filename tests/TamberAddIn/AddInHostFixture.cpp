/*
 * Prepares a throwaway mail profile, registers the add-in, and then starts a client host that
 * loads it. Options and the first-run flag go in before StartClient, since the add-in reads them
 * as it starts; Log and LoadedOptions then show what it left on disk.
 */
#include "tests/TamberAddIn/AddInHostFixture.h"

#include <fstream>

#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiSession.h"
#include "Platform/Win32/Registry.h"

namespace tamber::test {

namespace fs = std::filesystem;
using platform::outlook::AddInHost;

void AddInHostFixture::SetUp() {
  m_profile = m_root.path() / "profile";
  ASSERT_EQ(platform::mapi::CreateMailProfile(m_profile, u"Personal Folders"), S_OK);
  ASSERT_EQ(AddInHost::Install(TAMBER_ADDIN_FILE, m_out, m_err), 0) << m_err.str();
}

void AddInHostFixture::TearDown() {
  // The host goes first, so logging stops only after the client is gone.
  m_host.reset();
  LOGGER::CBWLog::Instance().StopLogging();
}

fs::path AddInHostFixture::ProductFolder() const {
  return m_root.path() / "AppData/Roaming/Brindlewick/Tamber Archive for Outlook 2";
}

void AddInHostFixture::SaveOptions(const std::function<void(COptions&)>& change) {
  fs::create_directories(ProductFolder() / "Data");
  COptions options;
  options.SetArchiveLocation(ArchiveFolder().u16string().c_str());
  options.SetLoggingEnabled(TRUE);
  // Applied last, so a test can override the archive location and logging set above.
  change(options);
  ASSERT_TRUE(options.SaveUserOptions(UserOptionsFile().u16string().c_str()));
  ASSERT_TRUE(options.SaveCustomOptions(CustomOptionsFile().u16string().c_str()));
}

COptions AddInHostFixture::LoadedOptions() const {
  COptions options;
  // Only the custom file is read; settings kept in the user file stay at their defaults.
  options.LoadCustomOptions(CustomOptionsFile().u16string().c_str());
  return options;
}

HRESULT AddInHostFixture::StartClient(bool settle) {
  // The new host is built before the old one is destroyed, so tests call Shutdown before
  // restarting.
  m_host = std::make_unique<AddInHost>(m_out, m_err);
  EXPECT_EQ(m_host->Start(m_profile), S_OK);
  const HRESULT hr = m_host->LoadAddIn(u"TamberAddIn.Connect");
  if (settle) m_host->PumpUntilIdle();
  return hr;
}

std::string AddInHostFixture::Log() const {
  // A missing log gives an empty string.
  std::ifstream in(ProductFolder() / "Logs/TamberArchive.log", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFirstRunFlag(DWORD value) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                            u"Software\\Brindlewick\\Tamber Archive for Outlook 2", 0, nullptr, 0,
                            KEY_WRITE, nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(handle, u"FIRST", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                 sizeof value);
  RegCloseKey(handle);
}

}  // namespace tamber::test

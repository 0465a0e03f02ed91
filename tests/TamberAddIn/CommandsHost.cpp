#include "tests/TamberAddIn/CommandsHost.h"

#include <cstdlib>
#include <fstream>

#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiSession.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/WinError.h"
#include "tests/TamberAddIn/ProgramStandIns.h"

namespace addin::test {

namespace fs = std::filesystem;
using platform::outlook::AddInHost;
using platform::outlook::HostStep;

void CommandsHostTest::SetUp() {
  m_profile = m_root.path() / "profile";
  ASSERT_EQ(platform::mapi::CreateMailProfile(m_profile, u"Personal Folders"), S_OK);
  ASSERT_EQ(AddInHost::Install(TAMBER_ADDIN_FILE, m_out, m_err), 0) << m_err.str();
  platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
  fs::create_directories(ProgramFolder());
  std::ofstream(ProgramFolder() / "Help.chm") << "help";
  WriteRecordingProgram(ProgramFolder() / "TamberSearchforArchive", TrayRecord());
  WriteRecordingProgram(m_root.path() / "opener", OpenerRecord());
  setenv("TAMBER_OPENER", (m_root.path() / "opener").c_str(), 1);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                            u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Tamber "
                            u"Archive for Outlook 2",
                            0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  std::u16string path = ProgramFolder().u16string();
  RegSetValueExW(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 static_cast<DWORD>((path.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
}

void CommandsHostTest::TearDown() {
  m_host.reset();
  unsetenv("TAMBER_OPENER");
  LOGGER::CBWLog::Instance().StopLogging();
}

fs::path CommandsHostTest::ProductFolder() const {
  return m_root.path() / "AppData/Roaming/Brindlewick/Tamber Archive for Outlook 2";
}

void CommandsHostTest::SaveOptions(const std::function<void(COptions&)>& change) {
  fs::create_directories(ProductFolder() / "Data");
  COptions options;
  options.SetArchiveLocation((m_root.path() / "Archive").u16string().c_str());
  options.SetLoggingEnabled(TRUE);
  change(options);
  ASSERT_TRUE(
      options.SaveUserOptions((ProductFolder() / "Data/usroptions.vqx").u16string().c_str()));
  ASSERT_TRUE(options.SaveCustomOptions(CustomOptionsFile().u16string().c_str()));
}

COptions CommandsHostTest::LoadedOptions() const {
  COptions options;
  options.LoadCustomOptions(CustomOptionsFile().u16string().c_str());
  return options;
}

void CommandsHostTest::StartClient() {
  m_host = std::make_unique<AddInHost>(m_out, m_err);
  ASSERT_EQ(m_host->Start(m_profile), S_OK);
  ASSERT_EQ(m_host->LoadAddIn(u"TamberAddIn.Connect"), S_OK) << m_err.str();
  m_host->PumpUntilIdle();
}

bool CommandsHostTest::Press(const char16_t* caption) {
  bool done = m_host->Perform({HostStep::Kind::Press, caption, 0});
  m_host->PumpUntilIdle();
  return done;
}

bool CommandsHostTest::Type(const char16_t* text) {
  bool done = m_host->Perform({HostStep::Kind::Type, text, 0});
  m_host->PumpUntilIdle();
  return done;
}

bool CommandsHostTest::Enter() {
  bool done = m_host->Perform({HostStep::Kind::Enter, u"", 0});
  m_host->PumpUntilIdle();
  return done;
}

std::string CommandsHostTest::ToolbarLine(const std::string& caption) const {
  for (const auto& line : m_host->DescribeToolbars()) {
    if (line.find("\"" + caption + "\"") != std::string::npos) return line;
  }
  return {};
}

std::string CommandsHostTest::Log() const {
  std::ifstream in(ProductFolder() / "Logs/TamberArchive.log", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace addin::test

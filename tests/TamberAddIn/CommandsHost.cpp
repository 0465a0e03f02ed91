/*
 * Adds to the base fixture's running mail client what the toolbar's commands reach outside it, and
 * drives that client step by step. SetUp lays out the program folder and the recording programs,
 * then enters the folder in the registry under App Paths. Press, Type and Enter each pass one step
 * to m_host and pump messages until it is idle, so a test can check records or ToolbarLine right
 * after.
 */
#include "tests/TamberAddIn/CommandsHost.h"

#include <cstdlib>
#include <fstream>

#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/WinError.h"
#include "tests/TamberAddIn/ProgramStandIns.h"

namespace addin::test {

namespace fs = std::filesystem;
using platform::outlook::HostStep;

void CommandsHostTest::SetUp() {
  AddInHostFixture::SetUp();
  // A failed ASSERT in the base's SetUp returns only from that function, so this one has to stop
  // by itself.
  if (HasFatalFailure()) return;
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
  // A REG_SZ size is in bytes and counts the terminating null, hence the one added before
  // multiplying.
  RegSetValueExW(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 static_cast<DWORD>((path.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
}

void CommandsHostTest::TearDown() {
  AddInHostFixture::TearDown();
  unsetenv("TAMBER_OPENER");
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
    // The quotes make the match exact: Pause does not find a line captioned Paused.
    if (line.find("\"" + caption + "\"") != std::string::npos) return line;
  }
  return {};
}

}  // namespace addin::test

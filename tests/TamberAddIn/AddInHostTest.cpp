// The add-in as the mail client runs it: installed, loaded through the registry from its shared
// library, connected, driven through the toolbar and shut down, on a manual clock. This test
// does not link the add-in's code: it sees what a user (and the mail client) sees, the toolbar,
// the registry, the option files, the index and the add-in's log.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "Common/Index/CIndex.h"
#include "Common/Options/COptions.h"
#include "Common/Options/OptionsContainer.h"
#include "Common/SQL/CSQL.h"
#include "Common/SQL/CppSQLite3DB.h"
#include "Platform/FastFind/FastFind.h"
#include "Platform/Gdi/WinGdi.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiSession.h"
#include "Platform/Outlook/AddInHost.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Ui/Prsht.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/MessageClock.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/Threads.h"
#include "Platform/Win32/WinError.h"
#include "Platform/Win32/Windows.h"
#include "tests/Support/PngPixels.h"
#include "tests/Support/TestRoot.h"
#include "tests/TamberAddIn/AddInHostFixture.h"

extern char** environ;

namespace platform::outlook {
namespace {

namespace fs = std::filesystem;
using tamber::test::WriteFirstRunFlag;

constexpr char16_t kProductKey[] = u"Software\\Brindlewick\\Tamber Archive for Outlook 2";
constexpr char16_t kAppPathsKey[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Tamber Archive for Outlook 2";
constexpr int IDC_DONT_SHOW_AGAIN = 1208;
constexpr int kIdleTimeMs = 60'000;

std::optional<DWORD> ReadDword(HKEY root, const char16_t* key, const char16_t* name) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(root, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return std::nullopt;
  DWORD value = 0, size = sizeof value;
  LONG result =
      RegQueryValueExW(handle, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size);
  RegCloseKey(handle);
  if (result != ERROR_SUCCESS) return std::nullopt;
  return value;
}

std::optional<std::u16string> ReadText(HKEY root, const std::u16string& key, const char16_t* name) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return std::nullopt;
  char16_t buffer[512];
  DWORD size = sizeof buffer;
  LONG result =
      RegQueryValueExW(handle, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(handle);
  if (result != ERROR_SUCCESS) return std::nullopt;
  std::u16string text(buffer, size / 2);
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

void WriteText(HKEY root, const char16_t* key, const char16_t* name, const std::u16string& value) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * 2));
  RegCloseKey(handle);
}

int SearchHits(const fs::path& folder, const char16_t* query) {
  int hits = 0;
  BW_FastFindSearch(
      folder.c_str(), query,
      [](int, int, int, const char16_t*, void* count) {
        ++*static_cast<int*>(count);
        return static_cast<int>(BW_FF_CALLBACK_CONTINUE);
      },
      &hits);
  return hits;
}

class AddInHostTest : public tamber::test::ManualClockAddInHostFixture {
 protected:
  // The contents of the files that |file| was kept aside as.
  std::vector<std::string> KeptAside(const fs::path& file) const {
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
      if (!entry.path().filename().string().starts_with(file.filename().string() + ".unreadable-"))
        continue;
      std::ifstream in(entry.path(), std::ios::binary);
      kept.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return kept;
  }
  void RemoveKeptAside() const {
    if (!fs::exists(ProductFolder() / "Data")) return;
    for (const auto& entry : fs::directory_iterator(ProductFolder() / "Data")) {
      if (entry.path().filename().string().find(".unreadable-") != std::string::npos)
        fs::remove(entry.path());
    }
  }
  static void DeleteValue(const char16_t* name) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kProductKey, 0, KEY_WRITE, &handle), ERROR_SUCCESS);
    RegDeleteValueW(handle, name);
    RegCloseKey(handle);
  }

  std::string Toolbar() const {
    std::string text;
    for (const auto& line : m_host->DescribeToolbars()) text += line + "\n";
    return text;
  }
  static int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++count;
    return count;
  }
  // Lets |ms| pass without the user touching anything; the hidden window's timer fires once.
  void Wait(ULONGLONG ms) {
    m_clock->Advance(ms);
    m_host->PumpUntilIdle();
  }
};

TEST_F(AddInHostTest, InstallRegistersTheClassAndTheAddInListEntryAndUninstallTakesThemAway) {
  const std::u16string clsid = u"CLSID\\{47492C31-D815-416C-AA9B-8DECAA243FF2}";
  const struct {
    std::u16string key;
    const char16_t* name;
    std::u16string value;
  } expected[] = {
      {u"TamberAddIn.Connect.1", nullptr, u"Connect Class"},
      {u"TamberAddIn.Connect.1\\CLSID", nullptr, u"{47492C31-D815-416C-AA9B-8DECAA243FF2}"},
      {u"TamberAddIn.Connect", nullptr, u"Connect Class"},
      {u"TamberAddIn.Connect\\CLSID", nullptr, u"{47492C31-D815-416C-AA9B-8DECAA243FF2}"},
      {u"TamberAddIn.Connect\\CurVer", nullptr, u"TamberAddIn.Connect.1"},
      {clsid, nullptr, u"Connect Class"},
      {clsid + u"\\ProgID", nullptr, u"TamberAddIn.Connect.1"},
      {clsid + u"\\VersionIndependentProgID", nullptr, u"TamberAddIn.Connect"},
      {clsid + u"\\Programmable", nullptr, u""},
      {clsid + u"\\InprocServer32", u"ThreadingModel", u"Apartment"},
      {clsid + u"\\TypeLib", nullptr, u"{4B7AEA79-37FC-477A-A89F-C284B76CF87F}"},
      {u"TypeLib\\{4B7AEA79-37FC-477A-A89F-C284B76CF87F}\\1.0", nullptr,
       u"TamberAddIn 1.0 Type Library"},
  };
  for (const auto& entry : expected) {
    if (entry.value.empty()) {
      HKEY key = nullptr;
      EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, entry.key.c_str(), 0, KEY_READ, &key),
                ERROR_SUCCESS);
      RegCloseKey(key);
      continue;
    }
    EXPECT_EQ(ReadText(HKEY_CLASSES_ROOT, entry.key, entry.name), entry.value)
        << std::string(entry.key.begin(), entry.key.end());
  }
  auto server = ReadText(HKEY_CLASSES_ROOT, clsid + u"\\InprocServer32", nullptr);
  ASSERT_TRUE(server);
  EXPECT_EQ(fs::weakly_canonical(fs::path(*server)), fs::weakly_canonical(TAMBER_ADDIN_FILE));
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER,
                      u"Software\\Microsoft\\Office\\Outlook\\Addins\\TamberAddIn.Connect",
                      u"LoadBehavior"),
            3u);
  // The install folder, where the search buttons and the tray program find the programs.
  auto installFolder = ReadText(HKEY_LOCAL_MACHINE, kAppPathsKey, u"Path");
  ASSERT_TRUE(installFolder);
  EXPECT_EQ(fs::weakly_canonical(fs::path(*installFolder)),
            fs::weakly_canonical(fs::path(TAMBER_ADDIN_FILE).parent_path()));
  EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, kAppPathsKey, u""),
            *installFolder + u"\\TamberSearchforArchive.exe");

  ASSERT_EQ(AddInHost::Uninstall(TAMBER_ADDIN_FILE, m_out, m_err), 0) << m_err.str();
  HKEY installKey = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAppPathsKey, 0, KEY_READ, &installKey),
            ERROR_FILE_NOT_FOUND);
  for (const std::u16string& gone :
       {std::u16string(u"TamberAddIn.Connect.1"), std::u16string(u"TamberAddIn.Connect"), clsid,
        std::u16string(u"TypeLib\\{4B7AEA79-37FC-477A-A89F-C284B76CF87F}"),
        std::u16string(u"Software\\Microsoft\\Office\\Outlook\\Addins\\TamberAddIn.Connect")}) {
    HKEY key = nullptr;
    HKEY root = gone.starts_with(u"Software") ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
    EXPECT_EQ(RegOpenKeyExW(root, gone.c_str(), 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  }
  HKEY classes = nullptr;  // the CLSID key itself stays
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_READ, &classes), ERROR_SUCCESS);
  RegCloseKey(classes);
}

TEST_F(AddInHostTest, FirstRunWritesTheOptionsSetsTheFlagAndEnablesTheToolbarAfterStartUp) {
  // OnConnection has returned and start-up has not run: the start-up thread is not there.
  FailNextThreadCreations(1);
  ASSERT_EQ(StartClient(), S_OK) << m_err.str();
  FailNextThreadCreations(0);
  EXPECT_TRUE(fs::exists(CustomOptionsFile()));
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kProductKey, u"FIRST"), 1u);
  std::string before = Toolbar();
  for (const char* control :
       {"button \"Ready\" disabled", "popup \"Archiving\" disabled", "button \"Options\" disabled",
        "edit box disabled", "button \"Search\" disabled", "button \"Timeline\" disabled",
        "popup \"Help\" enabled", "button \"About\" enabled"})
    EXPECT_NE(before.find(control), std::string::npos) << control << "\n" << before;
  m_host->Shutdown();

  // The next start runs start-up: the wizard does not exist yet and counts as cancelled, so the
  // flag stays set; the main controls come on.
  ASSERT_EQ(StartClient(), S_OK) << m_err.str();
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kProductKey, u"FIRST"), 1u);
  std::string after = Toolbar();
  for (const char* control :
       {"button \"Ready\" enabled", "popup \"Archiving\" enabled", "button \"Options\" enabled",
        "edit box enabled", "button \"Search\" enabled", "button \"Timeline\" enabled",
        "button \"Auto Archive\" enabled, icon and caption", "button \"Pause\" enabled, caption"})
    EXPECT_NE(after.find(control), std::string::npos) << control << "\n" << after;
  EXPECT_NE(after.find("edit box enabled, width 200"), std::string::npos) << after;
}

TEST_F(AddInHostTest, AFirstRunOverAVersion200ArchiveShowsTheWaitDialogOverTheExplorerAtWork) {
  // The archive the user picks in the wizard holds a database of version "2.00".
  const fs::path data = ArchiveFolder() / "Data";
  fs::create_directories(data);
  {
    CSQL sql;
    ASSERT_EQ(sql.OpenDB((data / "1").u16string().c_str()), 1);
    sql.CloseDB();
    CppSQLite3DB raw;
    raw.open((data / "1").u16string().c_str());
    raw.execDML(u"UPDATE TBWVersioning SET Version = '2.00'");
  }
  const fs::path pictures = m_root.path() / "pictures";
  fs::create_directories(pictures);
  setenv("TAMBER_SNAPSHOT_DIR", pictures.c_str(), 1);
  platform::ui::UiScript script;
  script.Click(ID_WIZNEXT).Type(1005, ArchiveFolder().u16string());
  for (int page = 0; page < 5; ++page) script.Click(ID_WIZNEXT);
  // The wait dialog has nothing to click: the update's end closes it.
  script.Click(ID_WIZFINISH).Wait();
  platform::ui::ScriptedUi ui(std::move(script));
  const HRESULT started = StartClient();
  unsetenv("TAMBER_SNAPSHOT_DIR");
  ASSERT_EQ(started, S_OK) << m_err.str();
  const auto dialogs = ui.Dialogs();
  ASSERT_EQ(dialogs.size(), 2u) << "the wizard, then the wait dialog";
  ASSERT_EQ(dialogs[1].templateId, 320);
  EXPECT_EQ(dialogs[1].result, 1);
  // In the middle of the explorer's window, which it belongs to.
  RECT explorer;
  ASSERT_TRUE(GetWindowRect(m_host->ExplorerWindow(), &explorer));
  const RECT shown = dialogs[1].rect;
  EXPECT_NEAR((shown.left + shown.right) / 2.0, (explorer.left + explorer.right) / 2.0, 1.0);
  EXPECT_NEAR((shown.top + shown.bottom) / 2.0, (explorer.top + explorer.bottom) / 2.0, 1.0);
  // Its bar shows a marquee block as the dialog closes: it looked at work, not hung.
  tamber::test::PngPixels picture(pictures / "dialog-320.png");
  ASSERT_TRUE(picture.Loaded());
  const SIZE size = picture.Size();
  EXPECT_GT(picture.Count(RECT{0, size.cy / 2, size.cx, size.cy}, GetSysColor(COLOR_HIGHLIGHT)),
            100);
  // The update ran: the database is at the current version.
  CSQL sql;
  ASSERT_TRUE(sql.OpenDBForRead((data / "1").u16string().c_str()));
  VERSIONING_INFO info;
  sql.GetVersioningInfo(&info);
  sql.CloseReadDB();
  EXPECT_EQ(info.Version, CString(u"2.50"));
  m_host->Shutdown();
}

TEST_F(AddInHostTest, AWatchedToolbarSaysEachControlThatChangesAndAnUnwatchedOneNothing) {
  SaveOptions();
  WriteFirstRunFlag(0);
  for (bool watch : {false, true}) {
    SCOPED_TRACE(watch);
    m_out.str("");
    // Start-up runs on its own thread and switches the main controls on when it ends.
    FailNextThreadCreations(0);
    ASSERT_EQ(StartClient(false), S_OK) << m_err.str();
    const std::string before = Toolbar();
    m_host->WatchToolbars(watch);
    m_host->PumpUntilIdle();
    const std::string said = m_out.str();
    if (!watch) {
      EXPECT_EQ(said.find("Toolbar now:"), std::string::npos) << said;
    } else if (before.find("button \"Options\" disabled") != std::string::npos) {
      EXPECT_NE(said.find("Toolbar now:   button \"Options\" enabled"), std::string::npos) << said;
    }
    m_host->Shutdown();
  }
}

TEST_F(AddInHostTest, APausedLastSessionStartsPausedAndThePauseWarningDecidesTheMode) {
  const struct {
    int answer;
    bool dontShowAgain;
    const char* status;
    const char* pauseLook;
    BOOL pausedAfter;
    BOOL alwaysAutoAfter;
  } cases[] = {
      {IDYES, true, "button \"Ready\"", "button \"Pause\" enabled, caption,", FALSE, TRUE},
      {IDYES, false, "button \"Ready\"", "button \"Pause\" enabled, caption,", FALSE, FALSE},
      {IDNO, true, "button \"Paused\"", "button \"Pause\" enabled, icon and caption", TRUE, FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer == IDYES ? "yes" : "no");
    SaveOptions([](COptions& options) { options.SetLastSessionPaused(TRUE); });
    WriteFirstRunFlag(0);
    platform::ui::ScriptedUi ui(
        platform::ui::UiScript().Check(IDC_DONT_SHOW_AGAIN, c.dontShowAgain).Click(c.answer));
    ASSERT_EQ(StartClient(), S_OK) << m_err.str();
    ASSERT_EQ(ui.Dialogs().size(), 1u);
    EXPECT_EQ(ui.Dialogs()[0].templateId, 317);
    std::string toolbar = Toolbar();
    EXPECT_NE(toolbar.find(c.status), std::string::npos) << toolbar;
    EXPECT_NE(toolbar.find(c.pauseLook), std::string::npos) << toolbar;
    COptions saved = LoadedOptions();
    EXPECT_EQ(saved.IsLastSessionPaused(), c.pausedAfter);
    EXPECT_EQ(saved.IsAlwaysStartAsAuto(), c.alwaysAutoAfter);
    EXPECT_EQ(saved.IsDontShowPausedWarning(), c.dontShowAgain ? TRUE : FALSE);
    m_host->Shutdown();
  }
}

TEST_F(AddInHostTest, WithoutItsResourceLibraryTheConnectionFailsAndNoToolbarIsBuilt) {
  SaveOptions();
  fs::create_directories(m_root.path() / "EmptyInstall");
  WriteText(
      HKEY_LOCAL_MACHINE,
      u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Tamber Archive for Outlook 2",
      u"Path", (m_root.path() / "EmptyInstall").u16string());
  HRESULT hr = StartClient();
  EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
  EXPECT_EQ(m_host->ConnectedCount(), 0u);
  EXPECT_TRUE(m_host->DescribeToolbars().empty());
  EXPECT_NE(m_err.str().find("did not connect"), std::string::npos) << m_err.str();
  EXPECT_NE(Log().find("NULL == m_hResourceModule"), std::string::npos);
}

TEST_F(AddInHostTest, TheToolbarIsRemovedOnceAndEverySinkLetGoHoweverTheAddInEnds) {
  const struct {
    const char* how;
    bool closeExplorer;
    bool deleteBarFirst;  // the bar is gone before the explorer closes: reading it fails
  } cases[] = {{"explorer closes", true, false},
               {"user disconnects the add-in", false, false},
               {"explorer closes after its bar went", true, true}};
  SaveOptions();
  WriteFirstRunFlag(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_EQ(StartClient(), S_OK) << m_err.str();
    Explorer* explorer = m_host->explorer();
    ASSERT_EQ(explorer->AdvisedSinks(), 1u);
    int removalsBefore = Count(Log(), "{ CConnect::RemoveToolbar");
    if (c.deleteBarFirst) {
      for (auto& bar : explorer->Bars().Bars()) bar->Delete();
    }
    if (c.closeExplorer) {
      explorer->Close();
      m_host->PumpUntilIdle();
      EXPECT_EQ(explorer->AdvisedSinks(), 0u);
    }
    m_host->DisconnectAddIns(c.closeExplorer ? AddInDesignerObjects::ext_dm_HostShutdown
                                             : AddInDesignerObjects::ext_dm_UserClosed);
    EXPECT_EQ(Count(Log(), "{ CConnect::RemoveToolbar") - removalsBefore, 1);
    EXPECT_TRUE(explorer->Bars().Bars().empty());
    EXPECT_EQ(explorer->AdvisedSinks(), 0u);
    m_host->Shutdown();
  }
}

// The user disconnects the add-in (the explorer stays open) while the first start's set-up wizard
// is open and nobody answers it: disconnection ends the wizard as a cancel and returns, and the
// next start asks again.
TEST_F(AddInHostTest, DisconnectingEndsTheSetUpWizardThatNobodyAnswers) {
  WriteFirstRunFlag(1);
  platform::ui::ScriptedUi ui(platform::ui::UiScript().Wait());
  ASSERT_EQ(StartClient(/*settle=*/false), S_OK) << m_err.str();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  m_host->PumpUntil(
      [&] { return !ui.Dialogs().empty() || std::chrono::steady_clock::now() > deadline; });
  ASSERT_FALSE(ui.Dialogs().empty()) << "the wizard did not show";
  m_host->DisconnectAddIns(AddInDesignerObjects::ext_dm_UserClosed);
  ASSERT_EQ(ui.Dialogs().size(), 1u);
  EXPECT_EQ(ui.Dialogs()[0].result, 0) << "a wizard ended as cancelled";
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kProductKey, u"FIRST"), 1u);
  EXPECT_EQ(BusyThreadCount(), 0);
  m_host->Shutdown();
}

TEST_F(AddInHostTest, LoadingTheAddInTwiceInOneProcessIsRefused) {
  ASSERT_EQ(StartClient(), S_OK) << m_err.str();
  EXPECT_TRUE(FAILED(m_host->LoadAddIn(u"TamberAddIn.Connect")));
  EXPECT_EQ(m_host->ConnectedCount(), 1u);
  EXPECT_EQ(m_host->DescribeToolbars().size(), 14u) << Toolbar();
}

TEST_F(AddInHostTest, AnIdleUserStartsAnAutomaticRunOnlyOnceTheIdleTimeIsReached) {
  const struct {
    ULONGLONG idleMs;
    bool userActiveBeforeTick;
    int runs;
  } cases[] = {{kIdleTimeMs - 1000, false, 0}, {kIdleTimeMs, false, 1}, {kIdleTimeMs, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.idleMs);
    SaveOptions();
    WriteFirstRunFlag(0);
    ASSERT_EQ(StartClient(), S_OK) << m_err.str();
    int runsBefore = Count(Log(), "if( m_hThread )");
    m_clock->Advance(c.idleMs);
    if (c.userActiveBeforeTick) m_host->Perform({HostStep::Kind::UserActive, u"", 0});
    m_host->PumpUntilIdle();
    EXPECT_EQ(Count(Log(), "if( m_hThread )") - runsBefore, c.runs);
    m_host->Shutdown();
  }
}

// The archiving run comes with its own work; until then a run ends at once and writes nothing.
// Once the run exists, this test is to be replaced by the run's own.
TEST_F(AddInHostTest, AnIdleClientStartsOneAutomaticRunThatWritesTheArchiveAndEndsReady) {
  SaveOptions();
  WriteFirstRunFlag(0);
  ASSERT_EQ(StartClient(), S_OK) << m_err.str();
  Wait(kIdleTimeMs);
  EXPECT_EQ(Count(Log(), "if( m_hThread )"), 1);
  EXPECT_EQ(fs::file_size(ArchiveFolder() / "Data" / "GUID.dat"), 64u);
  EXPECT_NE(Toolbar().find("button \"Ready\""), std::string::npos);
}

TEST_F(AddInHostTest, AnUnreadableCustomOptionsFileIsKeptAsideNotOverwritten) {
  fs::create_directories(ProductFolder() / "Data");
  { std::ofstream(CustomOptionsFile()) << "<CustomOptions><m_strArchiveLocation>D:\\Mail"; }
  ASSERT_EQ(StartClient(), S_OK) << m_err.str();
  const std::vector<std::string> aside = KeptAside(CustomOptionsFile());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(aside[0], "<CustomOptions><m_strArchiveLocation>D:\\Mail");
  EXPECT_TRUE(fs::exists(CustomOptionsFile()));
  EXPECT_NE(Log().find("could not be read; it was kept as"), std::string::npos);
}

// The ways an option file is found damaged: random bytes, cut short, or well-kept bytes that
// do not parse (for the container: an entry whose document does not parse).
struct DamagedOptionFile {
  const char* name;
  std::function<void(const fs::path&)> damage;
};

std::vector<DamagedOptionFile> DamagedForms(bool container) {
  return {
      {"random bytes",
       [](const fs::path& file) {
         std::string bytes;
         for (unsigned i = 0, state = 7; i < 700; ++i) {
           state = state * 1103515245u + 12345u;
           bytes += static_cast<char>(state >> 16);
         }
         std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
       }},
      {"cut short", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }},
      {container ? "a document that does not parse" : "empty",
       [container](const fs::path& file) {
         if (!container) {
           std::ofstream(file, std::ios::trunc);
           return;
         }
         CXMLDocument xml;
         xml.SetDocument(u"<UserOptions><m_bSecure Value=\"TRUE\"/><m_strEncryptedPass");
         LOGGER::CBWFuncLog log(u"DamagedForms");
         ASSERT_TRUE(COptionsContainer::Write(xml, file.u16string().c_str(), log));
       }},
  };
}

// A lost "usroptions.vqx" comes back as defaults: it is kept as it was, the user is told, and
// nothing is archived automatically, at this start or the next, until the user has answered
// (set-up finished, or the options confirmed).
TEST_F(AddInHostTest, AnUnreadableUserOptionsFileIsKeptAsideAndArchivingWaitsForTheUser) {
  for (const DamagedOptionFile& form : DamagedForms(true)) {
    SCOPED_TRACE(form.name);
    RemoveKeptAside();
    SaveOptions([](COptions& options) {
      options.SetSecure(TRUE);
      options.SetPasscode(u"harbour lights");
      options.SetAlwaysStartAsAuto(TRUE);
    });
    WriteFirstRunFlag(0);
    form.damage(UserOptionsFile());
    std::ifstream in(UserOptionsFile(), std::ios::binary);
    const std::string damaged((std::istreambuf_iterator<char>(in)), {});

    const int runsBefore = Count(Log(), "if( m_hThread )");
    {
      platform::ui::ScriptedUi ui;
      ASSERT_EQ(StartClient(), S_OK) << m_err.str();
      const auto boxes = ui.MessageBoxes();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].text.find(u"usroptions.vqx.unreadable-"), std::u16string::npos);
      EXPECT_NE(boxes[0].text.find(u"nothing is archived until you go through the set-up"),
                std::u16string::npos);
      EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONWARNING);
      EXPECT_NE(Toolbar().find("button \"Paused\""), std::string::npos) << Toolbar();
      Wait(kIdleTimeMs);
      EXPECT_EQ(Count(Log(), "if( m_hThread )"), runsBefore);
      // Neither button runs from these defaults: each offers the set-up first, which nobody
      // finishes here.
      const size_t shownBefore = ui.Dialogs().size();
      for (const char16_t* button : {u"Auto Archive", u"Archive Now"}) {
        ASSERT_TRUE(m_host->Perform({HostStep::Kind::Press, button, 0}));
        Wait(kIdleTimeMs);
      }
      EXPECT_EQ(ui.Dialogs().size(), shownBefore + 2);
      EXPECT_EQ(Count(Log(), "if( m_hThread )"), runsBefore);
      EXPECT_NE(Toolbar().find("button \"Paused\""), std::string::npos) << Toolbar();
      m_host->Shutdown();
    }
    EXPECT_EQ(KeptAside(UserOptionsFile()), std::vector<std::string>{damaged});
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kProductKey, u"FIRST"), 1u);

    // The next start finds readable files (saved from the defaults) and still holds, since the
    // set-up was not finished.
    platform::ui::ScriptedUi later;
    ASSERT_EQ(StartClient(), S_OK) << m_err.str();
    ASSERT_EQ(later.MessageBoxes().size(), 1u);
    EXPECT_NE(
        later.MessageBoxes()[0].text.find(u"nothing is archived until you go through the set-up"),
        std::u16string::npos);
    Wait(kIdleTimeMs);
    EXPECT_EQ(Count(Log(), "if( m_hThread )"), runsBefore);
    m_host->Shutdown();
  }
}

// A lost "cusoptions.xml" held the archive location: the registry's copy of it is taken back
// when it names an existing archive; otherwise archiving waits for the user, and no archive is
// started at the default place.
TEST_F(AddInHostTest, AnUnreadableCustomOptionsFileKeepsTheArchiveTheUserHad) {
  const struct {
    const char* name;
    bool archiveThere;
    bool registryValue;
  } places[] = {{"archive found again", true, true},
                {"registry names no archive", false, true},
                {"no registry value", false, false}};
  for (const auto& place : places) {
    for (const DamagedOptionFile& form : DamagedForms(false)) {
      SCOPED_TRACE(std::string(place.name) + ", " + form.name);
      RemoveKeptAside();
      fs::remove_all(ArchiveFolder());
      SaveOptions();
      WriteFirstRunFlag(0);
      if (place.archiveThere) fs::create_directories(ArchiveFolder() / "Data");
      if (!place.registryValue) DeleteValue(u"Location");
      form.damage(CustomOptionsFile());

      platform::ui::ScriptedUi ui;
      ASSERT_EQ(StartClient(), S_OK) << m_err.str();
      const auto boxes = ui.MessageBoxes();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].text.find(u"cusoptions.xml.unreadable-"), std::u16string::npos);
      EXPECT_NE(boxes[0].text.find(place.archiveThere
                                       ? u"was found again"
                                       : u"nothing is archived until you go through the set-up"),
                std::u16string::npos);
      EXPECT_EQ(KeptAside(CustomOptionsFile()).size(), 1u);
      Wait(kIdleTimeMs);
      // Logging is off in the defaults that replaced the file: the archive tells of the run.
      EXPECT_EQ(fs::exists(ArchiveFolder() / "Data" / "GUID.dat"), place.archiveThere);
      m_host->Shutdown();
      if (place.registryValue) {
        EXPECT_EQ(CString(LoadedOptions().GetArchiveLocation()).ToUtf8(), ArchiveFolder().string());
        EXPECT_EQ(ReadText(HKEY_CURRENT_USER, kProductKey, u"Location"),
                  ArchiveFolder().u16string());
      }
      std::vector<fs::path> defaultArchives;
      for (const auto& entry : fs::recursive_directory_iterator(m_root.path())) {
        if (entry.path().filename() == "DiZoduzizEzadoru") defaultArchives.push_back(entry.path());
      }
      EXPECT_TRUE(defaultArchives.empty()) << defaultArchives[0];
    }
  }
}

TEST_F(AddInHostTest, AnExistingIndexSurvivesAStartWhoseFirstRunFlagIsStillSet) {
  SaveOptions();  // options exist; the flag "FIRST" is missing
  fs::create_directories(ArchiveFolder());
  {
    CIndex index;
    ASSERT_EQ(index.Init(ArchiveFolder().c_str(), TRUE), 1);
    ASSERT_EQ(index.AddBuffer(u"1.7", u"Ann", u"Bob", u"133000000000000000", u"budget",
                              u"budget figures"),
              1);
  }
  ASSERT_EQ(StartClient(), S_OK) << m_err.str();
  EXPECT_NE(Log().find("m_bFirstRun"), std::string::npos);
  m_host->Shutdown();
  EXPECT_EQ(SearchHits(ArchiveFolder(), u"budget"), 1);
}

TEST_F(AddInHostTest, APowerBroadcastReachesTheHiddenWindow) {
  SaveOptions();
  ASSERT_EQ(StartClient(), S_OK) << m_err.str();
  ASSERT_TRUE(m_host->Perform({HostStep::Kind::PowerBroadcast, u"", 4}));
  m_host->PumpUntilIdle();
  std::string log = Log();
  size_t at = log.find("CWinHidden::OnPowerBroadcast");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_NE(log.find("4", at), std::string::npos);
}

TEST_F(AddInHostTest, PressingAButtonThatIsNotThereOrDisabledIsReported) {
  FailNextThreadCreations(1);  // start-up does not run: the main controls stay disabled
  ASSERT_EQ(StartClient(), S_OK) << m_err.str();
  FailNextThreadCreations(0);
  EXPECT_FALSE(m_host->Perform({HostStep::Kind::Press, u"Options", 0}));
  EXPECT_FALSE(m_host->Perform({HostStep::Kind::Press, u"Archive Everything", 0}));
  EXPECT_TRUE(m_host->Perform({HostStep::Kind::Press, u"about", 0}));
  EXPECT_NE(m_err.str().find("The button \"Options\" is not enabled."), std::string::npos);
  EXPECT_NE(m_err.str().find("There is no button \"Archive Everything\""), std::string::npos);
}

TEST_F(AddInHostTest, TheToolbarsPlaceIsSavedWhenTheExplorerClosesAndAppliedAtTheNextStart) {
  SaveOptions();
  WriteFirstRunFlag(0);
  ASSERT_EQ(StartClient(), S_OK) << m_err.str();
  // The user drags the bar to the second row.
  auto bars = m_host->explorer()->Bars().Bars();
  ASSERT_EQ(bars.size(), 1u);
  bars[0]->put_RowIndex(2);
  bars[0]->put_Top(30);
  m_host->Shutdown();
  COptions saved;
  ASSERT_TRUE(saved.LoadUserOptions(UserOptionsFile().u16string().c_str()));
  tag_TOOLBARPOSITION place = saved.GetToolbarPosition();
  EXPECT_TRUE(place.bValidData);
  EXPECT_TRUE(place.bVisible);
  EXPECT_EQ(place.nRowIndex, 2);
  EXPECT_EQ(place.nTop, 30);
  EXPECT_EQ(place.nPosition, Office::msoBarTop);

  // The next start puts the bar there; closing with the bar where it was saved writes nothing.
  auto written = fs::last_write_time(UserOptionsFile());
  fs::last_write_time(UserOptionsFile(), written - std::chrono::hours(1));
  written = fs::last_write_time(UserOptionsFile());
  ASSERT_EQ(StartClient(), S_OK) << m_err.str();
  EXPECT_EQ(m_host->DescribeToolbars()[0],
            "toolbar \"Tamber Archive for Outlook\" at the top, row 2, visible");
  m_host->Shutdown();
  EXPECT_EQ(fs::last_write_time(UserOptionsFile()), written);
}

TEST(HostScriptTest, ReadsTheUsersStepsAndRefusesALineItDoesNotKnow) {
  tamber::test::TestRoot root;
  fs::path file = root.path() / "steps.txt";
  std::ofstream(file) << "# a morning\npress Archive Now\ntype budget 2024\n\npower 4\nactive\n"
                         "close\n";
  std::string error;
  auto steps = ReadHostScript(file, error);
  ASSERT_TRUE(steps) << error;
  ASSERT_EQ(steps->size(), 5u);
  EXPECT_EQ((*steps)[0].kind, HostStep::Kind::Press);
  EXPECT_EQ((*steps)[0].text, u"Archive Now");
  EXPECT_EQ((*steps)[1].text, u"budget 2024");
  EXPECT_EQ((*steps)[2].value, 4);
  EXPECT_EQ((*steps)[3].kind, HostStep::Kind::UserActive);
  EXPECT_EQ((*steps)[4].kind, HostStep::Kind::CloseExplorer);
  for (const char* bad : {"press\n", "power soon\n", "power 99999999999999999999\n", "power -4\n",
                          "click Archive Now\n", "close now\n"}) {
    std::ofstream(file) << bad;
    EXPECT_FALSE(ReadHostScript(file, error)) << bad;
    EXPECT_NE(error.find("is not a step"), std::string::npos);
  }
}

// Runs |program| with |arguments| and waits for it; its exit status.
int RunProgram(const fs::path& program, std::vector<std::string> arguments) {
  std::vector<char*> argv;
  std::string file = program.string();
  argv.push_back(file.data());
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, file.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = -1;
  waitpid(child, &status, 0);
  return status;
}

// A fresh machine, where nothing but the installation of the add-in names the install folder:
// the Search button starts the tray program installed beside the add-in, and the tray program
// starts the web search's launcher from that folder.
TEST_F(AddInHostTest, OnAFreshMachineTheSearchButtonReachesTheSearchProgramsBesideTheAddIn) {
  ASSERT_EQ(AddInHost::Uninstall(TAMBER_ADDIN_FILE, m_out, m_err), 0) << m_err.str();
  const fs::path bin = fs::path(TAMBER_ADDIN_FILE).parent_path();
  const fs::path install = m_root.path() / "install";
  fs::create_directories(install);
  // The add-in itself a copy: a library knows the folder it was loaded from by its real path.
  for (const char* name : {"TamberAddIn.so", "Config_Search.xml.tenc"})
    fs::copy_file(bin / name, install / name);
  for (const char* name : {"TamberAddIn", "TamberAddInRes", "TamberSearchforArchive"})
    fs::create_symlink(bin / name, install / name);
  // The launcher, recording its starts in place of starting the web server.
  const fs::path starts = install / "starts.txt";
  std::ofstream(install / "TamberSearchDealer")
      << "#!/bin/sh\necho started >> '" << starts.string() << "'\n";
  fs::permissions(install / "TamberSearchDealer", fs::perms::owner_all);
  ASSERT_EQ(AddInHost::Install(install / "TamberAddIn.so", m_out, m_err), 0) << m_err.str();

  SaveOptions();
  WriteFirstRunFlag(0);
  ASSERT_EQ(StartClient(), S_OK) << m_err.str();
  ASSERT_TRUE(m_host->Perform({HostStep::Kind::Press, u"Search", 0})) << Toolbar();
  std::string started;
  for (int i = 0; i < 600 && started.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream in(starts);
    std::getline(in, started);
  }
  EXPECT_EQ(started, "started") << Log();
  m_host->Shutdown();
  // The tray program stays as the first instance: a second start with -shutdown ends it.
  EXPECT_EQ(RunProgram(install / "TamberSearchforArchive", {"-shutdown"}), 0);
  for (int i = 0; i < 300 && waitpid(-1, nullptr, WNOHANG) >= 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// The host program "run" on |profile| as a user runs it, with |extraEnvironment| added to this
// process's; its standard output is read until it ends, and it gets SIGTERM as soon as that
// output holds |signalAfter|. A host still running after a long while is killed (exit -1).
struct SignalledRun {
  int exitCode = -1;
  std::string output;
};
SignalledRun RunHostUntilSigterm(const fs::path& profile,
                                 const std::vector<std::string>& extraEnvironment,
                                 const std::string& signalAfter) {
  SignalledRun run;
  int output[2];
  if (pipe(output) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  std::vector<const char*> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
  for (const std::string& entry : extraEnvironment) environment.push_back(entry.c_str());
  environment.push_back(nullptr);
  const std::string profileText = profile.string();
  std::vector<const char*> argv = {TAMBER_MAILHOST, "--profile", profileText.c_str(), "run",
                                   nullptr};
  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, TAMBER_MAILHOST, &actions, nullptr, const_cast<char* const*>(argv.data()),
                  const_cast<char* const*>(environment.data()));
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  if (spawned != 0) {
    close(output[0]);
    return run;
  }
  std::atomic<bool> ended{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 1200 && !ended; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!ended) kill(child, SIGKILL);
  });
  char buffer[4096];
  bool signalled = false;
  for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;) {
    run.output.append(buffer, static_cast<size_t>(got));
    if (!signalled && run.output.find(signalAfter) != std::string::npos) {
      kill(child, SIGTERM);
      signalled = true;
    }
  }
  close(output[0]);
  int status = -1;
  waitpid(child, &status, 0);
  ended = true;
  watchdog.join();
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

void ExpectCleanShutdown(const SignalledRun& run) {
  EXPECT_EQ(run.exitCode, 0) << run.output;
  for (const char* line :
       {"Connected the add-in TamberAddIn.Connect.", "Received SIGTERM", "Closing the explorer.",
        "Disconnected the add-in TamberAddIn.Connect.", "The mail client has ended."})
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
}

// The host program as a user runs it: it keeps running until SIGTERM, then shuts down cleanly.
TEST_F(AddInHostTest, TheHostProgramEndsCleanlyOnSigterm) {
  // Once the toolbar is shown start-up is done.
  ExpectCleanShutdown(RunHostUntilSigterm(m_profile, {}, "popup \"Help\" enabled"));
}

// ... also while the first start's set-up wizard is held open by the answers file: the wizard ends
// as cancelled (it comes again at the next start) and the client shuts down.
TEST_F(AddInHostTest, TheHostProgramEndsCleanlyOnSigtermWhileADialogIsOpen) {
  WriteFirstRunFlag(1);
  const fs::path answers = m_profile.parent_path() / "hold-the-wizard.txt";
  std::ofstream(answers) << "wait\n";
  ExpectCleanShutdown(RunHostUntilSigterm(m_profile, {"TAMBER_UI_ANSWERS=" + answers.string()},
                                          "Connected the add-in TamberAddIn.Connect."));
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kProductKey, u"FIRST"), 1u);
}

}  // namespace
}  // namespace platform::outlook

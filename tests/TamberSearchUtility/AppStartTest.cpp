// CTamberSearchUtilityApp: what start-up does with its instances, configuration, resources and
// options, and what every way out releases.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "Common/Options/ProductSecrets.h"
#include "Common/Utility/CUtility.h"
#include "Global_DLL/bw_encryption/src/bwenc.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/KnownFolders.h"
#include "Platform/Win32/Registry.h"
#include "TamberSearchUtility/App/AppStrings.h"
#include "TamberSearchUtility/App/CTamberSearchUtilityApp.h"
#include "TamberSearchUtility/App/IProgramInstances.h"
#include "tests/Support/TestRoot.h"

namespace {

namespace fs = std::filesystem;
using platform::ui::ScriptedUi;
using platform::ui::UiScript;
using Outcome = CTamberSearchUtilityApp::Outcome;

// Widens byte by byte with no decoding, so a path comes out right when it is plain ASCII. A byte
// outside that range would become a wrong unit of its own.
std::u16string U16(const fs::path& p) {
  const std::string s = p.string();
  return std::u16string(s.begin(), s.end());
}

fs::path Fs(const CString& path) { return platform::ToFsPath(path.GetString()); }

// The instance section and hand-over of one test: a count, a recorded window, and what a
// hand-over answers.
class FakeInstances : public IProgramInstances {
 public:
  LONG Enter() override { return ++count; }
  void Leave() override { --count; }
  // The asking application is taken off the count: with count 2 and others 0 the answer is 1, with
  // count 1 it is 0.
  LONG OtherInstances() override { return count - 1 - others; }
  BOOL HasFirstWindow() override { return firstWindow; }
  // The line is recorded before the answer is given, so a hand-over that fails through
  // windowAnswers still leaves its command line in handedOver.
  BOOL HandOver(const CString& line) override {
    handedOver.push_back(line);
    return windowAnswers;
  }
  void SetFirstWindow(HWND) override { firstWindow = TRUE; }
  BOOL HoldProductMutex(const CString& name) override {
    mutexName = name;
    holding = true;
    return TRUE;
  }
  void ReleaseProductMutex() override { holding = false; }

  // Tests write this before they build an application to stand for an instance that already runs.
  // Enter and Leave move it by one, so a count back at its earlier value shows that both were
  // called equally often.
  LONG count = 0;
  LONG others = 0;  // counted instances that are not of this test (0: every count is an app here)
  BOOL firstWindow = FALSE;
  BOOL windowAnswers = TRUE;
  std::vector<CString> handedOver;
  CString mutexName;
  bool holding = false;
};

// The application with the main dialog and the access-password dialog replaced by notes.
class TestApp : public CTamberSearchUtilityApp {
 public:
  using CTamberSearchUtilityApp::CTamberSearchUtilityApp;
  // Stands in for the password dialog. It keeps the stored password it was given, so a test can
  // tell both that the question was asked and with which value.
  INT_PTR QueryAccessPassword(const CString& stored) override {
    askedFor = stored;
    return accessAnswer ? IDOK : IDCANCEL;
  }
  // Takes its notes while the dialog would be open, because the temporary folder is emptied once
  // this returns. The leftover check comes before opened.msg is written, and the mutex is read
  // after whileRunning, so it shows the state at the end of the run.
  void RunMainDialog(int page) override {
    ranPage = page;
    tempFolderDuringRun = m_strTempFolder;
    leftoverDuringRun = fs::exists(Fs(m_strTempFolder) / "crashed-run.msg");
    std::ofstream(Fs(m_strTempFolder) / "opened.msg") << "x";
    if (whileRunning) whileRunning();
    // A test that leaves instances null gets false here whatever the mutex does, so a check of
    // holdingDuringRun needs that pointer set first.
    holdingDuringRun = instances ? instances->holding : false;
  }
  CString askedFor;
  BOOL accessAnswer = TRUE;
  // Stays -1 when start-up ends before the main dialog. The tests that reach the dialog expect
  // page 0, so the two cases can't be confused.
  int ranPage = -1;
  CString tempFolderDuringRun;
  bool leftoverDuringRun = false;
  std::function<void()> whileRunning;
  FakeInstances* instances = nullptr;
  bool holdingDuringRun = false;
};

class AppStartTest : public ::testing::Test {
 protected:
  // Prepares what start-up looks up: the resource folder, an install folder and the registry
  // values that point to it. The configuration is left out on purpose of the tests, which add it
  // through InstallConfig when they need a start that gets past that step.
  AppStartTest() {
    platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
    install = root.path() / "install";
    fs::create_directories(install);
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, CMRegistryData::kInstallKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key, nullptr);
    const std::u16string path = U16(install);
    const std::u16string file = U16(install / "TamberSearchUtility");
    // The registry counts bytes and includes the terminator, hence (size + 1) * 2: a path of 5
    // characters is stored as 12 bytes.
    RegSetValueExW(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * 2));
    RegSetValueExW(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                   static_cast<DWORD>((file.size() + 1) * 2));
    RegCloseKey(key);
  }
  // The logger is one object for the whole process and outlives the test. This body runs before
  // the members are destroyed, so logging stops while the folders under root still exist.
  ~AppStartTest() override { LOGGER::CBWLog::Instance().StopLogging(); }

  // Writes the configuration as plain XML, encrypts it beside the original and removes the
  // original, so start-up finds just the encrypted file. A failed assertion returns from this
  // helper alone: the calling test goes on, and the plain file stays.
  void InstallConfig(const std::string& resFile) {
    const fs::path plain = install / "Config_Search.xml";
    // The stream is a temporary that closes at the end of this statement. A named stream could
    // still hold the text in its buffer when the encryption reads the file.
    std::ofstream(plain) << "<Config><AppConfig><ResFile>" << resFile
                         << "</ResFile><ProductMutex>{TSU-MUTEX}</ProductMutex></AppConfig>"
                            "</Config>";
    ASSERT_EQ(
        0, bwenc_file_encrypt(U16(plain).c_str(), U16(install / "Config_Search.xml.tenc").c_str(),
                              32, CProductSecrets::GetConfigFilesPassword()));
    fs::remove(plain);
  }

  fs::path UserFolder() const {
    return Fs(CUtility::GetSpecialFolderPath(CSIDL_APPDATA)) / "Brindlewick" /
           "TamberArchive_Outlook";
  }

  // Opens the key instead of creating it, so that asking the question can't produce the key it
  // asks about.
  bool UserKeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, CMRegistryData::kUserKey, 0, KEY_READ, &key) != 0) {
      return false;
    }
    RegCloseKey(key);
    return true;
  }

  tamber::test::TestRoot root;
  fs::path install;
  FakeInstances instances;
};

TEST_F(AppStartTest, ALaterStartHandsItsCommandLineOverAndLeavesNoTrace) {
  // One instance already runs. When the application has left again the count must be 1, not 2 or
  // 0.
  instances.count = 1;
  instances.firstWindow = TRUE;
  TestApp app(instances, u"-anything at all");
  EXPECT_FALSE(app.InitInstance());
  app.ExitInstance();
  EXPECT_EQ(Outcome::HandedOver, app.GetOutcome());
  EXPECT_EQ(std::vector<CString>{u"-anything at all"}, instances.handedOver);
  EXPECT_EQ(1, instances.count);
  // Neither the user key nor the log folder may exist, so the hand-over has to be decided before
  // start-up creates either of them.
  EXPECT_FALSE(UserKeyExists());
  EXPECT_FALSE(fs::exists(UserFolder() / "Logs"));
}

TEST_F(AppStartTest, AStaleFirstWindowMakesThisStartAFullInstance) {
  InstallConfig("TamberSearchUtilityRes");
  instances.count = 1;
  instances.firstWindow = TRUE;
  instances.windowAnswers = FALSE;  // the first instance ended without clearing its window
  TestApp app(instances, u"");
  ScriptedUi ui{UiScript()};
  app.InitInstance();
  app.ExitInstance();
  EXPECT_EQ(Outcome::Ran, app.GetOutcome());
  EXPECT_EQ(0, app.ranPage);
}

TEST_F(AppStartTest, AMissingOrDamagedConfigurationEndsWithItsMessage) {
  for (const char* kind : {"missing", "damaged"}) {
    // Removing a file that isn't there is no error, so the first pass may begin without one.
    fs::remove(install / "Config_Search.xml.tenc");
    if (std::string(kind) == "damaged") {
      std::ofstream(install / "Config_Search.xml.tenc") << "TENC but not really";
    }
    ScriptedUi ui{UiScript()};
    TestApp app(instances, u"");
    EXPECT_FALSE(app.InitInstance());
    app.ExitInstance();
    EXPECT_EQ(Outcome::NoConfig, app.GetOutcome()) << kind;
    ASSERT_EQ(1u, ui.MessageBoxes().size()) << kind;
    EXPECT_EQ(std::u16string(kTextMissingConfigFile), ui.MessageBoxes()[0].text);
    EXPECT_EQ(std::u16string(kTextAppTitle), ui.MessageBoxes()[0].caption);
    EXPECT_EQ(-1, app.ranPage);
    // The mutex name is part of the configuration, so nothing may be held when that can't be read.
    // Both passes share one FakeInstances, and a mutex or count left over from the first would
    // show in the second.
    EXPECT_FALSE(instances.holding);
    EXPECT_EQ(0, instances.count);
  }
}

TEST_F(AppStartTest, AMissingResourceLibraryReleasesTheProductMutex) {
  InstallConfig("NoSuchRes");
  ScriptedUi ui{UiScript()};
  TestApp app(instances, u"");
  app.InitInstance();
  // The mutex is taken before the resource library is looked for, and it is still held when
  // InitInstance returns after the failure. Releasing it is the work of ExitInstance, which must
  // therefore run after a failed start too.
  EXPECT_TRUE(instances.holding);
  app.ExitInstance();
  EXPECT_FALSE(instances.holding);
  EXPECT_EQ(Outcome::NoResources, app.GetOutcome());
  EXPECT_EQ(CString(u"{TSU-MUTEX}"), instances.mutexName);
  ASSERT_EQ(1u, ui.MessageBoxes().size());
  EXPECT_EQ(std::u16string(kTextMissingResourceFile), ui.MessageBoxes()[0].text);
}

TEST_F(AppStartTest, AFullStartRunsTheMainDialogInTheFixedTemporaryFolderEmptiedOfACrashedRun) {
  InstallConfig("TamberSearchUtilityRes");
  // Both option files are written before the application exists, because start-up reads them. The
  // archive location set here is expected back in m_strPath.
  CArchive1Options saved;
  saved.SetArchiveLocation(u"/archives/old");
  fs::create_directories(UserFolder() / "Data");
  ASSERT_TRUE(saved.SaveUserOptions(U16(UserFolder() / "Data" / "usroptions.vqx").c_str()));
  ASSERT_TRUE(saved.SaveCustomOptions(U16(UserFolder() / "Data" / "cusoptions.xml").c_str()));
  // A run that crashed left a decrypted message in the program's temporary folder.
  const fs::path fixed = Fs(CUtility::GetTempFolder()) / "TamberSearchUtility";
  // A file one level down makes the test fail if the clearing removes just the files at the top of
  // the folder.
  fs::create_directories(fixed / "sub");
  std::ofstream(fixed / "crashed-run.msg") << "decrypted";
  std::ofstream(fixed / "sub" / "attachment.pdf") << "decrypted";

  TestApp first(instances, u"");
  // Without this, holdingDuringRun would stay false and the check below would fail.
  first.instances = &instances;
  ScriptedUi ui{UiScript()};
  // The dialog runs inside InitInstance, and so does the clearing after it: the folder is checked
  // as empty before ExitInstance is called.
  first.InitInstance();
  EXPECT_EQ(Outcome::Ran, first.GetOutcome());
  EXPECT_TRUE(first.holdingDuringRun);
  EXPECT_EQ(CString(u"/archives/old"), first.m_strPath);
  EXPECT_FALSE(first.m_strUser.IsEmpty());
  EXPECT_TRUE(ui.MessageBoxes().empty());
  EXPECT_EQ(Fs(first.tempFolderDuringRun), fixed);
  EXPECT_FALSE(first.leftoverDuringRun) << "the crashed run's message was gone before the dialog";
  EXPECT_TRUE(fs::exists(fixed)) << "the folder itself stays";
  EXPECT_TRUE(fs::is_empty(fixed)) << "what this run opened went when its dialog closed";
  // The mask drops bits such as sticky and set-group-ID. What remains must be exactly read, write
  // and search for the owner, with nothing for group or others.
  EXPECT_EQ(fs::perms::owner_all, fs::status(fixed).permissions() & fs::perms::all);
  first.ExitInstance();
  EXPECT_TRUE(fs::exists(UserFolder() / "Logs" / "TamberSearchUtility.log"));
  EXPECT_TRUE(UserKeyExists());
  EXPECT_FALSE(instances.holding);

  // While another instance still runs, the end of this one's dialog leaves the folder alone.
  TestApp second(instances, u"");
  // Raises the count from 1 to 2 while the dialog is open, so OtherInstances answers 2 - 1 - 0 = 1
  // when it closes. The extra count remains after this application leaves and also serves the next
  // start.
  second.whileRunning = [&] { ++instances.count; };
  second.InitInstance();
  // RunMainDialog wrote this file before it raised the count, so its survival shows that the
  // clearing was skipped.
  EXPECT_TRUE(fs::exists(fixed / "opened.msg"));
  second.ExitInstance();

  // Nor does a start while another instance runs: the files are that instance's viewers'.
  std::ofstream(fixed / "viewed-by-another.msg") << "x";
  TestApp later(instances, u"");
  later.InitInstance();
  EXPECT_EQ(Outcome::Ran, later.GetOutcome());
  EXPECT_TRUE(fs::exists(fixed / "viewed-by-another.msg"));
  later.ExitInstance();
  // Takes back the count that whileRunning added, so the next start is alone again and does clear
  // the folder.
  --instances.count;

  // A link planted in place of the folder is not followed: the place it points to keeps its
  // files.
  fs::remove_all(fixed);
  const fs::path elsewhere = root.path() / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "keep.txt") << "keep";
  fs::create_directory_symlink(elsewhere, fixed);
  TestApp third(instances, u"");
  third.InitInstance();
  third.ExitInstance();
  EXPECT_TRUE(fs::exists(elsewhere / "keep.txt"));
  // The link itself has to be gone. Had the clearing gone through it, keep.txt would be missing
  // from the other folder.
  EXPECT_FALSE(fs::is_symlink(fixed));
}

TEST_F(AppStartTest, TheAccessPasswordGuardsTheStart) {
  InstallConfig("TamberSearchUtilityRes");
  CArchive1Options saved;
  saved.SetUsingAccessPassword(TRUE);
  saved.SetAccessPassword(u"Zugang");
  fs::create_directories(UserFolder() / "Data");
  ASSERT_TRUE(saved.SaveUserOptions(U16(UserFolder() / "Data" / "usroptions.vqx").c_str()));
  // The refusal comes first. Options and folders are shared by both passes, so the second also
  // shows that a refused start doesn't block a later one.
  for (BOOL answer : {FALSE, TRUE}) {
    // Each pass searches the whole log, so a line from the refused pass would spoil the check of
    // the accepted one.
    fs::remove(UserFolder() / "Logs" / "TamberSearchUtility.log");
    TestApp app(instances, u"");
    app.accessAnswer = answer;
    app.InitInstance();
    app.ExitInstance();
    EXPECT_EQ(CString(u"Zugang"), app.askedFor);
    EXPECT_EQ(answer ? Outcome::Ran : Outcome::AccessRefused, app.GetOutcome());
    EXPECT_EQ(answer ? 0 : -1, app.ranPage);
    // Logging stops before the file is read, so the search doesn't run while the logger is still
    // in use.
    LOGGER::CBWLog::Instance().StopLogging();
    std::ifstream in(UserFolder() / "Logs" / "TamberSearchUtility.log", std::ios::binary);
    std::ostringstream log;
    log << in.rdbuf();
    // IDCANCEL is 2 and IDOK is 1. The text must be there after a refusal and absent after an
    // accepted password, which the comparison with !answer checks in both directions.
    EXPECT_EQ(log.str().find("nRet = 2") != std::string::npos, !answer)
        << "the refused dialog's result is logged";
  }
}

}  // namespace

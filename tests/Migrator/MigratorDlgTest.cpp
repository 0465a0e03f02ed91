// The converter's dialog driven by the script as a user would drive it: the folders it offers,
// Convert with the worker's messages and password prompts, and what it records afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>

#include "Common/Options/CArchive1Options.h"
#include "Migrator/ConversionRun.h"
#include "Migrator/ConverterOptions.h"
#include "Migrator/MigratorDlg.h"
#include "Migrator/Resource.h"
#include "Platform/Ui/Menus.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/TextConversion.h"
#include "tests/Common/Options/OptionsTestSupport.h"
#include "tests/Migrator/ConversionFixture.h"

namespace tamber::test {
namespace {

namespace fs = std::filesystem;
using platform::ui::ScriptedUi;
using platform::ui::UiScript;

// Each test describes a user as a list of steps, runs the real dialog under it and then examines
// what was shown. The scripted user stays in |ui| after the dialog has closed, until the next run
// replaces it.
class MigratorDlgTest : public ConversionFixture {
 protected:
  MigratorDlgTest() {
    // The search folder has to be added before the library is loaded by its bare name.
    platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
    m_hRes = LoadLibraryW(u"MigratorRes");
  }
  ~MigratorDlgTest() override { FreeLibrary(m_hRes); }

  // Runs the dialog under |script|; what was shown.
  void RunDialog(UiScript script) {
    // Tests that alter the finished archive by hand have called this before, and those that loop
    // over cases reach it once per case, so it has to bear repeated calls.
    Builder().Finish();
    // Without the reset, make_unique would construct the new user while the old one still existed,
    // since an assignment destroys the old object last.
    ui.reset();  // one scripted user at a time
    ui = std::make_unique<ScriptedUi>(std::move(script));
    CMigratorDlg dlg(m_hRes);
    // Returns once the script has closed the dialog, so a script has to end with a step that
    // closes it.
    dlg.DoModal();
  }
  // Types both folders, converts, and closes once control |awaited| is enabled at the end of
  // the run. The dialog's script waits from the click on; the steps of |duringRun| meanwhile go
  // to the worker's prompts and message boxes, in their order.
  UiScript ConvertScript(const std::function<void(UiScript&)>& duringRun, int awaited) {
    UiScript script;
    script.Type(IDC_EDIT_ARCHIVE_V1, v1Root.u16string())
        .Type(IDC_EDIT_ARCHIVE_V25, target.u16string())
        .Click(IDC_BUTTON_CONVERT)
        .AwaitEnabled(awaited);
    // These steps come after the wait and before the closing click. A step missing here leaves a
    // prompt unanswered, and one too many remains in the script, which tests see through
    // StepsLeft.
    duringRun(script);
    script.Click(IDCANCEL);
    return script;
  }
  // A box without a text resource of its own counts as 0. Tests that expect a 0 look at the text
  // of that box as well.
  std::vector<UINT> BoxIds() const {
    std::vector<UINT> ids;
    for (const auto& box : ui->MessageBoxes()) ids.push_back(box.textId.value_or(0));
    return ids;
  }
  static std::u16string EditText(const platform::ui::ShownDialog& dialog, int id) {
    for (const auto& control : dialog.controls) {
      if (control.id == id) return control.text;
    }
    // Differs from an empty edit field, so a wrong control id cannot pass for an empty text.
    return u"<missing>";
  }

  HMODULE m_hRes = nullptr;
  std::unique_ptr<ScriptedUi> ui;
};

// The version-1 folder offered is the default location with the user's name below it; the new
// archive's folder is the default location as it stands. Just looking at them must raise no
// message box.
TEST_F(MigratorDlgTest, FirstStartOffersTheDefaultFolders) {
  RunDialog(UiScript().Click(IDCANCEL));
  ASSERT_EQ(ui->Dialogs().size(), 1u);
  // The local variable keeps |shown| valid even if Dialogs() returns a temporary.
  const auto dialogs = ui->Dialogs();
  const auto& shown = dialogs[0];
  EXPECT_EQ(shown.templateId, IDD_MIGRATOR_DIALOG);
  CArchive1Options v1Defaults;
  EXPECT_EQ(EditText(shown, IDC_EDIT_ARCHIVE_V1),
            v1Defaults.GetArchiveLocation().str() + u"\\" +
                CConverterOptions::GetSamCompatibleUserName().str());
  COptions defaults;
  EXPECT_EQ(EditText(shown, IDC_EDIT_ARCHIVE_V25), defaults.GetArchiveLocation().str());
  EXPECT_TRUE(ui->MessageBoxes().empty());
  EXPECT_TRUE(ui->Problems().empty());
}

// Four steps: About opens its box, OK closes that box, Move passes through without effect and
// Close ends the main dialog. Dialogs are listed in the order they opened, so the main one is at 0
// and the About box at 1.
TEST_F(MigratorDlgTest, TheSystemMenusAboutItemOpensTheAboutBoxOtherCommandsKeepTheirEffect) {
  RunDialog(UiScript()
                .ChooseSystemMenu(IDM_ABOUTBOX)
                .Click(IDOK)
                .ChooseSystemMenu(SC_MOVE)
                .ChooseSystemMenu(SC_CLOSE));
  const auto dialogs = ui->Dialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  const auto& shown = dialogs[0];
  ASSERT_FALSE(shown.systemMenu.empty());
  EXPECT_EQ(shown.systemMenu.back().command, IDM_ABOUTBOX);
  EXPECT_EQ(shown.systemMenu.back().text, u"&About Migrator...");
  // The About item is the last of the menu, and the entry just before it must be a separator.
  EXPECT_NE(shown.systemMenu[shown.systemMenu.size() - 2].flags & MF_SEPARATOR, 0u);
  EXPECT_EQ(dialogs[1].templateId, IDD_ABOUTBOX);
  EXPECT_EQ(dialogs[1].caption, u"About Migrator");
  EXPECT_EQ(dialogs[1].result, IDOK);
  EXPECT_EQ(shown.result, IDCANCEL) << "the system menu's Close still closes the dialog";
  EXPECT_EQ(ui->StepsLeft(), 0u);
  EXPECT_TRUE(ui->Problems().empty());
}

TEST_F(MigratorDlgTest, SecuredConversionRecordsTheNewFolderInTheOptionsAndRegistry) {
  // The user's current options: secured with a passcode, a custom option of their own.
  const fs::path dataFolder = platform::ToFsPath(CConverterOptions::CurrentDataFolder().str());
  fs::create_directories(dataFolder);
  // Saved before the run, so that the converter finds existing files and has to change the
  // location alone. The paused-warning option is set as a witness: were the file rebuilt from
  // defaults, it would be lost.
  COptions saved;
  saved.SetSecure(TRUE);
  ASSERT_TRUE(saved.SetPasscode(u"Passcode1"));
  saved.SetDontShowPausedWarning(TRUE);
  ASSERT_TRUE(saved.SaveUserOptions(CString((dataFolder / "usroptions.vqx").u16string())));
  ASSERT_TRUE(saved.SaveCustomOptions(CString((dataFolder / "cusoptions.xml").u16string())));
  const auto passwordId = Builder().AddPassword(u"HOST\\user", u"hint", 133000000000000000ull);
  TestMail mail;
  mail.body = u"pelican";
  Archive1Message row;
  row.secured = true;
  row.password = u"pässwort";
  row.passwordID = passwordId;
  // The first message is secured and names the password entry, the second is plain and lies in
  // another database. Both contain the word searched for at the end.
  AddMail(1, mail, row);
  AddMail(2, mail);

  // The steps answer the password prompt and then the closing message; the close button becoming
  // enabled marks a successful end.
  RunDialog(ConvertScript(
      [](UiScript& s) { s.Type(IDC_EDIT_PASSWORD, u"pässwort").Click(IDOK).Answer(IDOK); },
      IDCANCEL));

  EXPECT_EQ(BoxIds(), std::vector<UINT>{IDS_CONVERSION_DONE});
  // Two dialogs mean the main one and a single password prompt, whose hint comes from the
  // version-1 password history.
  ASSERT_EQ(ui->Dialogs().size(), 2u);
  EXPECT_EQ(ui->Dialogs()[1].templateId, IDD_ENCRYPTION_PASSWORD);
  EXPECT_EQ(EditText(ui->Dialogs()[1], IDC_EDIT_HINT), u"hint");
  for (const auto& problem : ui->Problems()) ADD_FAILURE() << problem;
  COptions loaded;
  ASSERT_TRUE(loaded.LoadCustomOptions(CString((dataFolder / "cusoptions.xml").u16string())));
  EXPECT_EQ(loaded.GetArchiveLocation().str(), target.u16string());
  EXPECT_TRUE(loaded.IsDontShowPausedWarning()) << "the other options are written back unchanged";
  // The folder is recorded in two places, the options file and the registry, and both have to
  // agree.
  EXPECT_EQ(GetProductValue(false, u"Location").str(), target.u16string());
  // Two hits show that the secured message was opened with the typed password and indexed along
  // with the plain one.
  EXPECT_EQ(SearchIndex(target, u"pelican").size(), 2u);
}

TEST_F(MigratorDlgTest, WithoutOptionFilesTheNewFolderIsRecordedInANewCustomOptionsFile) {
  TestMail mail;
  mail.body = u"puffin";
  AddMail(1, mail);
  RunDialog(ConvertScript([](UiScript& s) { s.Answer(IDOK); }, IDCANCEL));
  EXPECT_EQ(BoxIds(), std::vector<UINT>{IDS_CONVERSION_DONE});
  const fs::path custom =
      platform::ToFsPath(CConverterOptions::CurrentDataFolder().str()) / "cusoptions.xml";
  const auto bytes = FileBytes(custom);
  const std::string xml(bytes.begin(), bytes.end());
  size_t elements = 0;
  // Counts the occurrences in the raw text, stepping one character past each match so the search
  // moves on. Eight are expected, so the new file has to hold more than the changed location.
  for (size_t at = xml.find("Value=\""); at != std::string::npos;
       at = xml.find("Value=\"", at + 1)) {
    ++elements;
  }
  EXPECT_EQ(elements, 8u) << xml;
  COptions loaded;
  ASSERT_TRUE(loaded.LoadCustomOptions(CString(custom.u16string())));
  EXPECT_EQ(loaded.GetArchiveLocation().str(), target.u16string());
  EXPECT_EQ(SearchIndex(target, u"puffin").size(), 1u);
}

// The worker's final messages: what the user sees for each way a run ends, and that Convert is
// offered again after a failure.
TEST_F(MigratorDlgTest, TellsHowTheRunEnded) {
  TestMail mail;
  Archive1Message secured;
  secured.secured = true;
  secured.password = u"secret";
  AddMail(1, mail, secured);
  const auto damaged = AddMail(1, mail);
  // The order matters: the archive is finished before its row is altered directly, and the row is
  // altered before the copy is taken, so every case starts with the same damage.
  Builder().Finish();
  ExecOnDatabase(Builder().Database(1), ("UPDATE TBWMessages SET MessageData = x'00' WHERE "
                                         "MessageID = " +
                                         std::to_string(damaged))
                                            .c_str());
  const fs::path pristine = root.path() / "pristine";
  fs::copy(root.path() / "v1", pristine, fs::copy_options::recursive);

  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::function<void(UiScript&)> duringRun;
    int awaited;  // the control enabled at the end: Close after success, Convert after failure
    std::vector<UINT> boxes;
  };
  // Each case pairs the user's steps with the boxes they lead to. For the cancelled run, No
  // returns to the password prompt, so Cancel can be clicked again, and Yes ends the run without a
  // further box. In the last case the secured message is ignored and the run goes on to the
  // damaged one, ending as a success with a report. That case has to stay last, because the check
  // after the loop reads its boxes.
  const std::vector<Case> cases = {
      {"no database 1",
       [&] { fs::remove(v1Root / "Data" / "1"); },
       [](UiScript& s) { s.Answer(IDOK).Answer(IDOK); },
       IDC_BUTTON_CONVERT,
       {IDS_CONVERSION_FAILED, IDS_NO_DATA}},
      {"target not empty",
       [&] {
         fs::create_directories(target);
         // One small file is enough to make the target count as not empty, and the run stops with
         // a single message.
         std::ofstream(target / "x") << "x";
       },
       [](UiScript& s) { s.Answer(IDOK); },
       IDC_BUTTON_CONVERT,
       {IDS_TARGET_NOT_EMPTY}},
      {"cancel asked twice",
       [] {},
       [](UiScript& s) { s.Click(IDCANCEL).Answer(IDNO).Click(IDCANCEL).Answer(IDYES); },
       IDC_BUTTON_CONVERT,
       {IDS_CONFIRM_CANCEL, IDS_CONFIRM_CANCEL}},
      {"ignored and damaged messages are reported",
       [] {},
       [](UiScript& s) { s.Click(IDC_BUTTON_IGNORE).Answer(IDYES).Answer(IDOK); },
       IDCANCEL,
       {IDS_CONFIRM_IGNORE, 0}},
  };
  for (const Case& c : cases) {
    // Both folders are reset, since one case deletes a database and another leaves a file in the
    // target that would stop the next run.
    fs::remove_all(root.path() / "v1");
    fs::remove_all(target);
    fs::copy(pristine, root.path() / "v1", fs::copy_options::recursive);
    c.arrange();
    RunDialog(ConvertScript(c.duringRun, c.awaited));
    EXPECT_EQ(BoxIds(), c.boxes) << c.what;
    for (const auto& problem : ui->Problems()) ADD_FAILURE() << c.what << ": " << problem;
    // No steps left over means that every expected prompt and box did appear.
    EXPECT_EQ(ui->StepsLeft(), 0u) << c.what;
  }
  // |ui| still holds the last case. Its count of 2 is the ignored secured message plus the damaged
  // one.
  const auto boxes = ui->MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[1].text.find(u"2 message(s) could not be converted"), std::u16string::npos)
      << platform::Utf16ToUtf8(boxes[1].text);
}

// A run that made no new archive for a cause outside the version-1 archive tells that cause, the
// folder and the system's reason, never counts of unreadable files; Convert is offered again.
TEST_F(MigratorDlgTest, TellsTheCauseWithItsFolderAndTheSystemsReason) {
  // A body of random letters: its row needs more room than a fresh database file has spare.
  TestMail mail;
  std::mt19937 random(3);
  // A random letter out of 26 carries about 4.7 bits, so 6000 of them need some 3500 bytes even
  // when packed. Repeated text would shrink to almost nothing and might fit.
  for (int c = 0; c < 6000; ++c) mail.body += static_cast<char16_t>(u'a' + random() % 26);
  AddMail(1, mail);
  Builder().Finish();
  // Kept apart because the loop overwrites |target|, while the second case and the final check
  // need the original folder.
  const fs::path newArchive = target;
  // A plain file used as a parent folder makes creating anything below it fail with ENOTDIR.
  const fs::path aFile = root.path() / "a file";
  std::ofstream(aFile) << "x";

  struct Case {
    const char* what;
    fs::path target;
    std::function<void()> arrange;
    std::u16string said;  // the last box holds it
  };
  // The expected reasons are taken from the system's own message for the same error code, so the
  // test does not depend on the platform's wording.
  const std::vector<Case> cases = {
      {"the new folder lies under a file", aFile / "new", [] {},
       u"its working folder " + (aFile / "new.converting").u16string() +
           u" could not be created (" +
           platform::Utf8ToUtf16(std::generic_category().message(ENOTDIR)) + u")"},
      {"the user's folder has the working folder's name", newArchive,
       [&] {
         fs::create_directories(newArchive.string() + ".converting");
         std::ofstream(newArchive.string() + ".converting/mine.txt") << "mine";
       },
       fs::path(newArchive.string() + ".converting").u16string() +
           u" already exists and was not made by the converter"},
      {"the disk is full", root.path() / "on a full disk",
       [] { CConversionRun::SetOutputPageAllowance(0); },
       u"the disk that holds " + (root.path() / "on a full disk").u16string() + u" is full (" +
           platform::Utf8ToUtf16(std::generic_category().message(ENOSPC)) + u")"},
  };
  for (const Case& c : cases) {
    // ConvertScript types |target| into the dialog, so it has to be set before the script is
    // built.
    target = c.target;
    c.arrange();
    RunDialog(ConvertScript([](UiScript& s) { s.Answer(IDOK).Answer(IDOK); }, IDC_BUTTON_CONVERT));
    // The allowance is static and outlives the run. It is put back before the checks, so that an
    // assertion that leaves the test cannot pass the full disk on to later tests.
    CConversionRun::SetOutputPageAllowance(-1);
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(BoxIds(), (std::vector<UINT>{IDS_CONVERSION_FAILED, 0})) << c.what;
    for (const auto& problem : ui->Problems()) ADD_FAILURE() << c.what << ": " << problem;
    ASSERT_FALSE(ui->MessageBoxes().empty()) << c.what;
    const std::u16string said = ui->MessageBoxes().back().text;
    EXPECT_NE(said.find(c.said), std::u16string::npos)
        << c.what << ": " << platform::Utf16ToUtf8(said);
    EXPECT_EQ(said.find(u"could not be read"), std::u16string::npos) << c.what;
  }
  // The working folder's name was already taken by the user's own folder, so the failed run must
  // not have cleared it away.
  EXPECT_TRUE(fs::exists(newArchive.string() + ".converting/mine.txt"));
}

// Damaged version-1 databases are shown with their count; only an archive that holds what could be
// read takes the old one's place in the options.
TEST_F(MigratorDlgTest, DamagedDatabasesAreShownAndAnArchiveWithoutAnyIsNotRecorded) {
  TestMail mail;
  mail.body = std::u16string(6000, u'k');
  // Two databases with three messages each, so that one can be damaged while the other still has
  // something to convert.
  for (int database : {1, 2}) {
    for (int i = 0; i < 3; ++i) AddMail(database, mail);
  }
  Builder().Finish();
  const fs::path pristine = root.path() / "pristine";
  fs::copy(root.path() / "v1", pristine, fs::copy_options::recursive);
  const fs::path custom =
      platform::ToFsPath(CConverterOptions::CurrentDataFolder().str()) / "cusoptions.xml";
  const auto truncate = [](const fs::path& file) {
    // Half the file is gone, including pages that the rest refers to, so the database is rejected
    // as a whole. That is why the reports count archive files and 0 messages.
    fs::resize_file(file, fs::file_size(file) / 2);
  };

  struct Case {
    const char* what;
    std::vector<int> damaged;  // the files truncated to half
    int awaited;
    std::vector<UINT> boxes;
    const char16_t* said;  // in the last box
    bool recorded;         // the options point to the new archive afterwards
  };
  // With file 2 damaged, the messages of file 1 still make an archive: a single report box, Close
  // enabled and the folder recorded. With both damaged nothing is left to convert: the failure box
  // comes before the report, Convert is enabled again and no folder remains.
  const std::vector<Case> cases = {
      {"one file damaged",
       {2},
       IDCANCEL,
       {0},
       u"0 message(s) could not be converted and 1 archive file(s) could not be read",
       true},
      {"every file damaged",
       {1, 2},
       IDC_BUTTON_CONVERT,
       {IDS_CONVERSION_FAILED, 0},
       u"Nothing was converted and the new archive was not made: 0 message(s) could not be "
       u"converted and 2 archive file(s) could not be read",
       false},
  };
  for (const Case& c : cases) {
    fs::remove_all(root.path() / "v1");
    fs::remove_all(target);
    // The first case writes this file, and its presence is what the next case checks.
    fs::remove(custom);
    fs::copy(pristine, root.path() / "v1", fs::copy_options::recursive);
    for (int n : c.damaged) truncate(v1Root / "Data" / std::to_string(n));

    RunDialog(ConvertScript(
        [&](UiScript& s) {
          // One answer for each expected box. Capturing the case by reference is fine, as
          // ConvertScript calls the function before it returns.
          for (size_t i = 0; i < c.boxes.size(); ++i) s.Answer(IDOK);
        },
        c.awaited));

    EXPECT_EQ(BoxIds(), c.boxes) << c.what;
    for (const auto& problem : ui->Problems()) ADD_FAILURE() << c.what << ": " << problem;
    ASSERT_FALSE(ui->MessageBoxes().empty()) << c.what;
    const std::u16string said = ui->MessageBoxes().back().text;
    EXPECT_NE(said.find(c.said), std::u16string::npos)
        << c.what << ": " << platform::Utf16ToUtf8(said);
    // The options file and the target folder must exist together or not at all, or the options
    // would point to an archive that was not made.
    EXPECT_EQ(fs::exists(custom), c.recorded) << c.what;
    EXPECT_EQ(fs::exists(target), c.recorded) << c.what;
    // The working folder must be gone after a success as well as after a failure.
    EXPECT_FALSE(fs::exists(target.string() + ".converting")) << c.what;
  }
}

}  // namespace
}  // namespace tamber::test

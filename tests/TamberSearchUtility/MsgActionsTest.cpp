// CArchivedMsgActions: Open and Save of found messages give the original ".msg" bytes, after the
// right password only, with the hint of the password the message was archived under.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "Common/Utility/CUtility.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/FilePath.h"
#include "TamberSearchUtility/Messages/CArchivedMsgActions.h"
#include "tests/Support/Archive1Builder.h"
#include "tests/Support/MsgCorpus.h"
#include "tests/Support/TestRoot.h"
#include "tests/Support/WaitFor.h"

namespace {

namespace fs = std::filesystem;
using platform::ui::ScriptedUi;
using platform::ui::UiScript;
using tamber::test::Archive1Builder;
using tamber::test::Archive1Message;

// Widens each byte to one UTF-16 unit without decoding, so the result matches the path only while
// the path is plain ASCII. The names these tests add under the root must stay ASCII.
std::u16string U16(const fs::path& p) {
  const std::string s = p.string();
  return std::u16string(s.begin(), s.end());
}

// A file that is missing or can't be opened reads as an empty string, with no error. The save test
// relies on this to expect "" after a refused save, so it can't tell a missing file from an empty
// one.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Types the scripted passwords in turn and notes what it was shown.
class ScriptedPrompt : public IPasswordPrompt {
 public:
  // Notes the hint and date before looking for an answer, so a cancelled prompt is counted too.
  // When the scripted answers run out it returns nullopt, the same as a user cancelling, so an
  // unexpected prompt fails the action instead of hanging the test.
  std::optional<CString> AskPassword(const PASSWORD_INFO& info, ULONGLONG date) override {
    hints.push_back(info.Hint);
    dates.push_back(date);
    if (answers.empty()) return std::nullopt;
    std::optional<CString> answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  std::vector<std::optional<CString>> answers;
  std::vector<CString> hints;
  std::vector<ULONGLONG> dates;
};

// Each test gets three rows holding the same message in three forms: rows[0] stored as it is,
// rows[1] zipped, rows[2] zipped and secured with "Fido-2". They are added in that order to one
// database and get the MessageIDs 1, 2 and 3, which the opened files' names are built on.
class MsgActionsTest : public ::testing::Test {
 protected:
  MsgActionsTest() {
    platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
    res = LoadLibraryW(u"TamberSearchUtilityRes.dll");
    // Guards the byte comparisons below: if the corpus file were missing, the original would be
    // empty and would equal what ReadBytes gives for a file that was never written.
    EXPECT_GT(original.size(), 1000u);
    Archive1Builder builder(root.path() / "archive");
    const std::int64_t passwordID = builder.AddPassword(u"HOST\\ann", u"the dog's name", 777);
    Archive1Message m;
    m.msg.assign(original.begin(), original.end());
    m.zipped = false;
    rows.push_back(Row(builder, builder.Add(m), false, 0));
    m.zipped = true;
    rows.push_back(Row(builder, builder.Add(m), false, 0));
    // The same message object is reused, so zipped is still true here: the third row has to be
    // both decrypted and unzipped to give back the original bytes.
    m.secured = true;
    m.password = u"Fido-2";
    m.passwordID = passwordID;
    rows.push_back(Row(builder, builder.Add(m), true, passwordID));
    archiveRoot = U16(builder.Root()).c_str();
    temp = CUtility::GetTempFolder() + u"TamberSearchUtility";
    fs::create_directories(temp.ToUtf8());
  }
  // Clears the opener here as well, because a failed ASSERT leaves a test before its own unsetenv
  // and the variable would otherwise reach the next test in this process.
  ~MsgActionsTest() override {
    ::unsetenv("TAMBER_OPENER");
    FreeLibrary(res);
  }

  // From now on the desktop's opener notes each file it is handed, one line each, in the file
  // this returns.
  fs::path UseRecordingOpener() {
    const fs::path record = root.path() / "opened.txt";
    const fs::path recorder = root.path() / "recorder.sh";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before it is made executable. It appends instead of overwriting, so several openings leave
    // one line each.
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
    fs::permissions(recorder, fs::perms::owner_all);
    ::setenv("TAMBER_OPENER", recorder.c_str(), 1);
    return record;
  }

  // Builds a row as a search would deliver it: both IDs travel as decimal text, and the path is
  // that of the builder's database 1. A message added to another database would therefore not be
  // found through this row.
  static ROW_DATA Row(const Archive1Builder& builder, std::int64_t id, bool secured,
                      std::int64_t passwordID) {
    SEARCH_RESULT record;
    record.DBPath = U16(builder.Database(1)).c_str();
    record.MessageID.Format(u"%lld", static_cast<long long>(id));
    record.bEncrypted = secured;
    record.PasswordID.Format(u"%lld", static_cast<long long>(passwordID));
    return MakeRowData(record);
  }

  // Gives a new object on each call, so nothing kept inside one action can help the next. What
  // carries over is the fixture's prompt and the files in the temporary folder.
  CArchivedMsgActions Actions() {
    return CArchivedMsgActions(nullptr, res, u"Tamber Archive Search Utility", temp, archiveRoot,
                               prompt);
  }

  tamber::test::TestRoot root;
  // A real Outlook message of the project's corpus.
  const std::string original =
      tamber::test::ReadFileBytes(tamber::test::MsgCorpusDir() / "Friday Lunch.msg");
  HINSTANCE res = nullptr;
  std::vector<ROW_DATA> rows;
  CString archiveRoot;
  CString temp;
  ScriptedPrompt prompt;
};

TEST_F(MsgActionsTest, SaveWritesTheOriginalBytesAfterTheRightPasswordOnly) {
  const fs::path target = root.path() / "saved";
  // The wrong password differs from the right one only in the case of its first letter, so a
  // comparison ignoring case would fail here. A wrong password shows box 173, while a cancelled
  // prompt ends silently: both return FALSE, and only the boxes tell them apart.
  struct Case {
    const char* name;
    size_t row;
    std::vector<std::optional<CString>> answers;
    BOOL expected;
    std::vector<UINT> boxes;
    size_t prompts;
  } cases[] = {
      {"stored as it is", 0, {}, TRUE, {}, 0},
      {"zipped", 1, {}, TRUE, {}, 0},
      {"secured, right password", 2, {CString(u"Fido-2")}, TRUE, {}, 1},
      {"secured, wrong password", 2, {CString(u"fido-2")}, FALSE, {173}, 1},
      {"secured, cancelled", 2, {std::nullopt}, FALSE, {}, 1},
  };
  for (const Case& c : cases) {
    ScriptedUi ui{UiScript()};
    // The target has no extension and SaveMsg adds ".msg", so that is the name to clear. Without
    // this, a refused save would find the file of the case before it and look as if it had written
    // one.
    fs::remove(target.string() + ".msg");
    prompt.answers = c.answers;
    prompt.hints.clear();
    EXPECT_EQ(c.expected, Actions().SaveMsg(&rows[c.row], U16(target).c_str())) << c.name;
    std::vector<UINT> boxes;
    // A box without a text ID is noted as 0, so it still makes the lists differ instead of going
    // unseen.
    for (const auto& box : ui.MessageBoxes()) boxes.push_back(box.textId.value_or(0));
    EXPECT_EQ(c.boxes, boxes) << c.name;
    EXPECT_EQ(c.prompts, prompt.hints.size()) << c.name;
    if (c.prompts) {
      EXPECT_EQ(CString(u"the dog's name"), prompt.hints[0]) << c.name;
    }
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary messages in full on a
    // failure.
    EXPECT_TRUE((c.expected ? original : std::string()) == ReadBytes(target.string() + ".msg"))
        << c.name;
  }
  // The dates are not cleared between cases, so the last one belongs to the cancelled prompt. 777
  // is the value given to AddPassword with the hint, which shows that both come from the same
  // password record.
  EXPECT_EQ(777u, prompt.dates.back());
}

// Only the last extension counts, and its case does not: "report.MSG" is kept as typed, while
// "report.msg.txt" ends in ".txt" and so becomes "report.msg.txt.msg".
TEST_F(MsgActionsTest, SaveNamesTheFileAndKeepsAnEarlierOneOnFailure) {
  struct Case {
    const char16_t* chosen;
    const char16_t* target;
  } cases[] = {
      {u"/d/report", u"/d/report.msg"},
      {u"/d/report.msg", u"/d/report.msg"},
      {u"/d/report.MSG", u"/d/report.MSG"},
      {u"/d/report.msg.txt", u"/d/report.msg.txt.msg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CString(c.target), CArchivedMsgActions::MakeSaveTarget(c.chosen));
  }

  const fs::path earlier = root.path() / "earlier.msg";
  std::ofstream(earlier) << "kept";
  ScriptedUi ui{UiScript()};
  prompt.answers = {CString(u"wrong")};
  // The chosen name already ends in ".msg", so the target is the earlier file itself. The password
  // must be checked before that file is opened for writing, or its "kept" would be lost.
  EXPECT_FALSE(Actions().SaveMsg(&rows[2], U16(earlier).c_str()));
  EXPECT_EQ("kept", ReadBytes(earlier));
  // The folder "none" does not exist, and rows[0] needs no password, so writing is the step that
  // fails. Its box 174 is the second one, after the box for the wrong password above.
  EXPECT_FALSE(Actions().SaveMsg(&rows[0], U16(root.path() / "none" / "x.msg").c_str()));
  ASSERT_EQ(2u, ui.MessageBoxes().size());
  EXPECT_EQ(174u, ui.MessageBoxes()[1].textId.value_or(0));
  EXPECT_EQ(u"Tamber Archive Search Utility", ui.MessageBoxes()[1].caption);
}

TEST_F(MsgActionsTest, OpenHandsAPrivateCopyToTheOpener) {
  const fs::path record = UseRecordingOpener();
  ScriptedUi ui{UiScript()};
  // One answer is enough for both openings, since rows[0] is not secured and asks for nothing.
  prompt.answers = {CString(u"Fido-2")};
  const std::optional<CString> first = Actions().OpenMsg(&rows[2]);
  const std::optional<CString> second = Actions().OpenMsg(&rows[0]);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(temp + u"\\3.msg", *first);
  EXPECT_TRUE(original == ReadBytes(platform::ToFsPath(first->GetString())));
  // The permissions must be exactly read and write for the owner: a decrypted message lies in this
  // file, and other users of the machine must not be able to read it.
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
            fs::status(platform::ToFsPath(first->GetString())).permissions());
  prompt.answers = {CString(u"nope")};
  EXPECT_FALSE(Actions().OpenMsg(&rows[2]));
  ::unsetenv("TAMBER_OPENER");
  ASSERT_EQ(1u, ui.MessageBoxes().size());
  EXPECT_EQ(173u, ui.MessageBoxes()[0].textId.value_or(0));
  std::string lines;
  // The opener writes its record in its own time after OpenMsg has returned, so the lines are
  // waited for. They are joined and searched, so the order in which the two openings were recorded
  // does not matter.
  for (const std::string& line : tamber::test::WaitForLines(record, 2)) lines += line + "\n";
  EXPECT_NE(std::string::npos, lines.find(platform::ToFsPath(first->GetString()).string()))
      << lines;
  EXPECT_NE(std::string::npos, lines.find(platform::ToFsPath(second->GetString()).string()));
}

// A viewer may read its file at any later time: opening a message of the same MessageID again
// (another database's row, or the same row twice) takes the next free name, and neither that nor
// a failed opening touches a file handed out before.
TEST_F(MsgActionsTest, AFileHandedToTheOpenerStaysWhileTheSameMessageIDIsOpenedAgain) {
  const fs::path record = UseRecordingOpener();
  // Another archive's first row: the same MessageID as rows[0], other bytes.
  Archive1Builder other(root.path() / "other");
  Archive1Message m;
  // These bytes are all the second archive's message holds, so comparing contents shows which
  // archive a file came from although both messages have the MessageID 1.
  m.msg = {0xD0, 0xCF, 0x11, 0xE0, 7, 7, 7};
  m.zipped = false;
  const ROW_DATA otherRow = Row(other, other.Add(m), false, 0);
  other.Finish();
  ASSERT_EQ(CString(rows[0].MessageID), CString(otherRow.MessageID));
  // Only the path is changed, to a database that does not exist. The MessageID stays 1, so this
  // failed opening competes for the same file names as the others and would use up "1_1.msg" if it
  // left anything behind.
  ROW_DATA missingRow = otherRow;
  const std::u16string missing = U16(root.path() / "other" / "Data" / "9");
  std::copy(missing.begin(), missing.end() + 1, missingRow.DBPath);

  ScriptedUi ui{UiScript()};
  const std::optional<CString> first = Actions().OpenMsg(&rows[0]);
  const std::optional<CString> second = Actions().OpenMsg(&otherRow);
  EXPECT_FALSE(Actions().OpenMsg(&missingRow));
  const std::optional<CString> third = Actions().OpenMsg(&rows[0]);
  ::unsetenv("TAMBER_OPENER");
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(temp + u"\\1.msg", *first);
  EXPECT_EQ(temp + u"\\1_0.msg", *second);
  EXPECT_EQ(temp + u"\\1_1.msg", *third) << "the failed opening left no name taken";
  EXPECT_TRUE(original == ReadBytes(platform::ToFsPath(first->GetString())))
      << "the first viewer's file kept its message";
  EXPECT_TRUE(std::string("\xD0\xCF\x11\xE0\x07\x07\x07") ==
              ReadBytes(platform::ToFsPath(second->GetString())));
  EXPECT_TRUE(original == ReadBytes(platform::ToFsPath(third->GetString())));
  // Counts all entries of the folder, so a partly written or temporary file left by any of the
  // four openings would show up as a fourth.
  EXPECT_EQ(3, std::distance(fs::directory_iterator(temp.ToUtf8()), fs::directory_iterator()))
      << "nothing else is left in the temporary folder";
  ASSERT_EQ(1u, ui.MessageBoxes().size());
  EXPECT_NE(std::u16string::npos, ui.MessageBoxes()[0].text.find(missing)) << "the database";
  EXPECT_EQ(3u, tamber::test::WaitForLines(record, 3).size()) << "each opening reached the opener";
}

// Without its private folder the program refuses to open a message, before asking for its
// password, and writes it nowhere: not at the root of the file system (where a name built on the
// empty folder of a program that could not make it points), not in the working folder, not
// where a link in the folder's place leads.
TEST_F(MsgActionsTest, OpeningWithoutThePrivateFolderIsRefusedAndWritesNothing) {
  const fs::path record = UseRecordingOpener();
  const fs::path elsewhere = root.path() / "elsewhere";
  fs::create_directories(elsewhere);
  const fs::path folder = platform::ToFsPath(temp.GetString());
  const fs::path link = root.path() / "link";
  // The link leads to an existing, writable folder, so a check that followed it would find nothing
  // wrong. The opening has to be refused because of the link itself.
  fs::create_directory_symlink(elsewhere, link);
  // A file where the program's folder must go: the program could not make it.
  fs::remove_all(folder);
  std::ofstream(folder) << "not a folder";
  const std::string name = CString(rows[2].MessageID).ToUtf8() + ".msg";

  const struct {
    const char* what;
    CString folder;
  } cases[] = {
      {"the folder could not be made (the program holds none)", CString()},
      {"a file in the folder's place", temp},
      {"a link in the folder's place", CString(U16(link).c_str())},
  };
  for (const auto& c : cases) {
    ScriptedUi ui{UiScript()};
    // The right password is ready in each case, so a refusal can't come from the password, and an
    // empty hint list proves the folder was checked first.
    prompt.answers = {CString(u"Fido-2")};
    prompt.hints.clear();
    // Built by hand instead of through Actions(), which would pass the fixture's temp folder and
    // not the one of this case.
    CArchivedMsgActions actions(nullptr, res, u"Tamber Archive Search Utility", c.folder,
                                archiveRoot, prompt);
    EXPECT_FALSE(actions.OpenMsg(&rows[2])) << c.what;
    std::vector<UINT> boxes;
    for (const auto& box : ui.MessageBoxes()) boxes.push_back(box.textId.value_or(0));
    EXPECT_EQ(std::vector<UINT>{175}, boxes) << c.what;
    EXPECT_TRUE(prompt.hints.empty()) << c.what << ": no password asked for in vain";
    EXPECT_FALSE(fs::exists(fs::path("/") / name)) << c.what;
    EXPECT_FALSE(fs::exists(fs::current_path() / name)) << c.what;
    EXPECT_TRUE(fs::is_empty(elsewhere)) << c.what;
    EXPECT_EQ("not a folder", ReadBytes(folder)) << c.what;
  }
  ::unsetenv("TAMBER_OPENER");
  // The recorder creates this file on its first run, so its absence covers all three cases at
  // once.
  EXPECT_FALSE(fs::exists(record)) << "the opener was never started";
}

TEST_F(MsgActionsTest, AMissingDatabaseIsToldWithItsPath) {
  ScriptedUi ui{UiScript()};
  // Works on a copy whose MessageID is still valid in database 1, so the path is the only thing
  // wrong with the row. The user must see that path in the box to know which database is gone.
  ROW_DATA row = rows[0];
  std::u16string missing = U16(root.path() / "archive" / "Data" / "7");
  std::copy(missing.begin(), missing.end() + 1, row.DBPath);
  EXPECT_FALSE(Actions().SaveMsg(&row, U16(root.path() / "x").c_str()));
  ASSERT_EQ(1u, ui.MessageBoxes().size());
  EXPECT_NE(std::u16string::npos, ui.MessageBoxes()[0].text.find(missing));
}

}  // namespace

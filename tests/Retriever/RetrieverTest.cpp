// The retriever against archives made by real archiving runs: what it extracts, what it asks the
// add-in, what it says, and its exit codes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "Common/MsgFile/CMsgFile.h"
#include "Common/SQL/CSQL.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/NamedPipes.h"
#include "Platform/Win32/PrivateFolders.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/Threads.h"
#include "Retriever/CRetriever.h"
#include "TamberAddIn/RequestText.h"
#include "tests/TamberAddIn/RequestFixture.h"

namespace tamber::test {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exit = -1;
  std::u16string console;
  CString folder;
  int passwordAsked = 0;
};

Outcome Retrieve(std::vector<std::u16string> args, const std::u16string* typed = nullptr) {
  Outcome outcome;
  CRetriever retriever([&](const CString& text) { outcome.console += text.str(); },
                       [&](CString& password) {
                         ++outcome.passwordAsked;
                         if (!typed) return false;
                         password = typed->c_str();
                         return true;
                       });
  std::vector<CString> list;
  for (const auto& arg : args) list.emplace_back(arg.c_str());
  outcome.exit = retriever.Run(list);
  outcome.folder = retriever.GetOutputFolder();
  return outcome;
}

std::set<std::u16string> SubjectsOfFiles(const CString& folder) {
  std::set<std::u16string> subjects;
  for (const auto& entry : fs::directory_iterator(platform::ToFsPath(folder.str()))) {
    CMsgFile file;
    EXPECT_TRUE(file.Open(platform::Utf8ToUtf16(entry.path().string()).c_str()));
    LPSPropValue value = nullptr;
    if (SUCCEEDED(HrGetOneProp(file.GetMessage(), PR_SUBJECT_W, &value)))
      subjects.insert(value->Value.lpszW);
    MAPIFreeBuffer(value);
  }
  return subjects;
}

bool Contains(const std::u16string& text, const std::u16string& part) {
  return text.find(part) != std::u16string::npos;
}

class RetrieverTest : public ::testing::Test {
 protected:
  // An archive of |subjects| made by a run, secured with |passcode| when one is given.
  void Archive(const std::vector<std::u16string>& subjects, const char16_t* passcode = nullptr) {
    if (passcode) {
      p.connect->m_Options.SetSecure(TRUE);
      ASSERT_TRUE(p.connect->m_Options.SetPasscode(passcode));
    }
    for (const auto& subject : subjects) p.AddMail(p.Folder(u"Inbox"), subject, u"body text");
    ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
    ASSERT_EQ(p.Rows().size(), subjects.size());
  }
  std::u16string Data() const { return platform::Utf8ToUtf16((p.archive / "Data").string()); }

  ArchiveProfile p;
};

TEST_F(RetrieverTest, WrongArgumentsChangeNothing) {
  struct Case {
    std::vector<std::u16string> args;
    std::u16string says;
  } cases[] = {
      {{u"a", u"b"}, u"Invalid arguments"},
      {{u"a", u"b", u"c", u"d", u"e"}, u"Invalid arguments"},
      {{u"a", u"Personal::Folders", u"Inbox"}, u"must not contain \"::\""},
      {{u"a", u"Personal Folders", u"In::box"}, u"must not contain \"::\""},
  };
  for (const Case& c : cases) {
    Outcome got = Retrieve(c.args);
    EXPECT_EQ(got.exit, RETRIEVER_INVALID_ARGUMENTS);
    EXPECT_TRUE(Contains(got.console, c.says)) << platform::Utf16ToUtf8(got.console);
  }
  EXPECT_TRUE(fs::is_empty(platform::PrivateTempFolder()));
}

TEST_F(RetrieverTest, AMissingArchiveIsNamed) {
  Outcome got = Retrieve({u"/no/such/archive/Data", u"Personal Folders", u"Inbox"});
  EXPECT_EQ(got.exit, RETRIEVER_ARCHIVE_UNREADABLE);
  EXPECT_TRUE(Contains(got.console, u"Archive data folder not found: /no/such/archive/Data"));
}

TEST_F(RetrieverTest, WithoutTheAddInEveryMessageStaysInTheFolderAndTheExitSaysSo) {
  Archive({u"alpha", u"beta", u"gamma"});
  Outcome got = Retrieve({Data(), u"Personal Folders", u"Inbox"});
  EXPECT_EQ(got.exit, RETRIEVER_NOT_SENT);
  EXPECT_EQ(got.passwordAsked, 0);
  EXPECT_EQ(SubjectsOfFiles(got.folder), (std::set<std::u16string>{u"alpha", u"beta", u"gamma"}));
  const std::u16string dataFile = Data() + u"\\1";
  // An archive that was never secured has no configuration database: its messages need no key.
  EXPECT_TRUE(Contains(got.console, u"\nFailed to open Config DB with error 0"));
  EXPECT_TRUE(Contains(got.console, u"\nDB contains 3 messages in file: " + dataFile));
  for (const char16_t* line :
       {u"\ngetting message 1", u"\ngetting message 2", u"\ngetting message 3",
        u"\nerror in creating pipe with error 2", u"\nThe add-in was not reached"})
    EXPECT_TRUE(Contains(got.console, line)) << platform::Utf16ToUtf8(line);
  // Private: the folder is the owner's alone.
  EXPECT_EQ(fs::status(platform::ToFsPath(got.folder.str())).permissions(), fs::perms::owner_all);
}

TEST_F(RetrieverTest, RowsMarkedDeletedStayInTheArchive) {
  Archive({u"alpha", u"beta"});
  {
    CSQL sql;
    ASSERT_EQ(sql.OpenDB((Data() + u"\\1").c_str()), TAMBER_SUCCESS);
    ASSERT_EQ(sql.SetMailAsDeleted(1), TAMBER_SUCCESS);
    sql.CloseDB();
  }
  Outcome got = Retrieve({Data(), u"Personal Folders", u"Inbox"});
  EXPECT_EQ(SubjectsOfFiles(got.folder).size(), 1u);
  EXPECT_TRUE(Contains(got.console, u"message deleted in the archive, skipped"));
}

// A version-1 file keeps a deleted message's data in its row: the mark alone keeps it back.
TEST_F(RetrieverTest, DeletedRowsOfAVersion1ArchiveStayBehind) {
  const fs::path data = p.root.path() / "old" / "Data";
  fs::create_directories(data);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((data / "1").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE TBWVersioning( RowID INTEGER PRIMARY KEY, Version CHAR(5),"
                         "FullUserName NVARCHAR(500),DateOfCreation BIGINT );"
                         "INSERT INTO TBWVersioning(Version) VALUES('1.00');"
                         "CREATE TABLE TBWMessages( MessageID INTEGER PRIMARY KEY, Subject "
                         "NVARCHAR(256), Flags INTEGER, MessageSize INTEGER, Deleted BIT, "
                         "ModificationNumber INTEGER, PasswordID INTEGER, MessageData BLOB );",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "INSERT INTO TBWMessages(MessageID, Flags, Deleted, "
                               "ModificationNumber, MessageData) VALUES(?, 0, ?, 0, ?)",
                               -1, &insert, nullptr),
            SQLITE_OK);
  const std::pair<const char*, int> rows[] = {{"Subject", 0}, {"sent", 1}};
  for (size_t i = 0; i < 2; ++i) {
    std::ifstream in(FixturesDir() / "msg" / (std::string(rows[i].first) + ".msg"),
                     std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(i + 1));
    sqlite3_bind_int(insert, 2, rows[i].second);
    sqlite3_bind_blob(insert, 3, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);

  Outcome got = Retrieve({platform::Utf8ToUtf16(data.string()), u"Personal Folders", u"Inbox"});
  EXPECT_EQ(SubjectsOfFiles(got.folder), (std::set<std::u16string>{CorpusSubject("Subject")}));
  EXPECT_TRUE(Contains(got.console, u"message deleted in the archive, skipped"));
  EXPECT_EQ(got.exit, RETRIEVER_NOT_SENT);  // nothing listens: only the sending failed
}

TEST_F(RetrieverTest, ASecuredArchiveNeedsItsPassword) {
  Archive({u"secret one", u"secret two"}, u"open sesame");
  const std::u16string wrong = u"wrong guess";
  const std::u16string right = u"open sesame";

  Outcome refused = Retrieve({Data(), u"Personal Folders", u"Inbox"}, &wrong);
  EXPECT_EQ(refused.exit, RETRIEVER_WRONG_PASSWORD);
  EXPECT_EQ(refused.passwordAsked, 1);
  EXPECT_TRUE(Contains(refused.console, u"The password does not open this archive"));
  EXPECT_TRUE(refused.folder.IsEmpty());
  EXPECT_TRUE(Contains(refused.console, u"\nVersion 2"));
  Outcome none = Retrieve({Data(), u"Personal Folders", u"Inbox"});
  EXPECT_EQ(none.exit, RETRIEVER_WRONG_PASSWORD);

  Outcome typed = Retrieve({Data(), u"Personal Folders", u"Inbox"}, &right);
  EXPECT_EQ(typed.passwordAsked, 1);
  EXPECT_EQ(SubjectsOfFiles(typed.folder),
            (std::set<std::u16string>{u"secret one", u"secret two"}));
  EXPECT_FALSE(Contains(typed.console, u"Warning"));

  Outcome onLine = Retrieve({Data(), u"Personal Folders", u"Inbox", right});
  EXPECT_EQ(onLine.passwordAsked, 0);
  EXPECT_TRUE(Contains(onLine.console, u"\nWarning: a password on the command line"));
  EXPECT_EQ(SubjectsOfFiles(onLine.folder).size(), 2u);
}

TEST_F(RetrieverTest, ARequestTooLongForTheAddInIsNotSent) {
  Archive({u"alpha"});
  Outcome got = Retrieve({Data(), u"Personal Folders", std::u16string(520, u'F')});
  EXPECT_EQ(got.exit, RETRIEVER_NOT_SENT);
  EXPECT_TRUE(Contains(got.console, u"not sent"));
  EXPECT_FALSE(Contains(got.console, u"Sent to Microsoft Outlook"));
  EXPECT_EQ(SubjectsOfFiles(got.folder).size(), 1u);
}

TEST_F(RetrieverTest, TheAddInRestoresEveryMessageReadAndUnstampedAndTheNextRunTakesThemAgain) {
  Archive({u"alpha", u"beta", u"gamma"});
  const GUID back = p.AddFolder(p.store->RootFolder(), u"Back");
  HiddenWindowPump pump(*p.connect.get());
  p.connect->m_hListeningThread =
      CreateThread(nullptr, 0, &ListeningThread, p.connect.get(), 0, nullptr);
  ASSERT_TRUE(WaitNamedPipeW(kRequestPipeName, NMPWAIT_WAIT_FOREVER));

  Outcome got;
  std::thread retriever([&] { got = Retrieve({Data(), u"Personal Folders", u"Back"}); });
  retriever.join();
  ASSERT_EQ(got.exit, RETRIEVER_OK) << platform::Utf16ToUtf8(got.console);
  EXPECT_TRUE(Contains(got.console, u"\nSent to Microsoft Outlook"));
  const std::u16string request =
      u"-RestoreToReArchive " + got.folder.str() + u"::Personal Folders::Back";
  pump.PumpUntilHandled(request);
  p.connect->StopListeningThread();

  auto mail = MailIn(p, back);
  std::sort(mail.begin(), mail.end(), [](auto& a, auto& b) { return a.subject < b.subject; });
  EXPECT_EQ(mail, (std::vector<FolderMail>{
                      {u"alpha", true, u""}, {u"beta", true, u""}, {u"gamma", true, u""}}));
  EXPECT_FALSE(fs::exists(platform::ToFsPath(got.folder.str())));
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  EXPECT_EQ(p.Rows().size(), 6u);
}

TEST_F(RetrieverTest, APipeThatStaysBusyIsGivenUpAfterAFewWaits) {
  HANDLE server = CreateNamedPipeW(kRequestPipeName, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 1, 0, 0,
                                   0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  std::vector<HANDLE> queue;  // clients the server never takes
  for (HANDLE client; (client = CreateFileW(kRequestPipeName, GENERIC_WRITE, 0, nullptr,
                                            OPEN_EXISTING, 0, nullptr)) != INVALID_HANDLE_VALUE;)
    queue.push_back(client);
  std::u16string console;
  EXPECT_EQ(SendRequestToMailClient(CString(u"-Restore x"),
                                    [&](const CString& text) { console += text.str(); }),
            0);
  EXPECT_EQ(console, u"\npipe busy.. wait for 1 second");
  for (HANDLE client : queue) CloseHandle(client);
  CloseHandle(server);
}

// The program: its exit code, and a password read from standard input when it is no terminal.
TEST_F(RetrieverTest, TheProgramTakesThePasswordFromStandardInputAndEndsWithItsExitCode) {
  Archive({u"secret one"}, u"open sesame");
  const std::string data = (p.archive / "Data").string();
  struct Case {
    std::string input;
    std::string args;
    int exit;
  } cases[] = {
      {"", "only-one-argument", RETRIEVER_INVALID_ARGUMENTS},
      {"wrong guess\n", "'" + data + "' 'Personal Folders' Inbox", RETRIEVER_WRONG_PASSWORD},
      {"open sesame\n", "'" + data + "' 'Personal Folders' Inbox", RETRIEVER_NOT_SENT},
  };
  for (const Case& c : cases) {
    const fs::path input = p.root.path() / "stdin.txt";
    std::ofstream(input) << c.input;
    const std::string command = "TAMBER_ROOT='" + p.root.path().string() + "' " +
                                RETRIEVER_PROGRAM + " " + c.args + " <'" + input.string() + "'";
    FILE* program = ::popen(command.c_str(), "r");
    ASSERT_NE(program, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), program)) output += buffer;
    const int status = ::pclose(program);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit) << output;
    EXPECT_EQ(output.find("open sesame"), std::string::npos);
  }
}

}  // namespace
}  // namespace tamber::test

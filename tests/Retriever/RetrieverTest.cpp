// The retriever against archives made by real archiving runs: what it extracts, what it asks the
// add-in, what it says, and its exit codes.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "Common/MsgFile/CMsgFile.h"
#include "Common/SQL/CSQL.h"
#include "Common/SQL/StorageResults.h"
#include "Common/Utility/ReArchiveFolderLock.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/NamedPipes.h"
#include "Platform/Win32/PrivateFolders.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/Threads.h"
#include "Platform/ZipEngine/CZipArchive.h"
#include "Retriever/CRetriever.h"
#include "TamberAddIn/RequestText.h"
#include "tests/Support/WaitFor.h"
#include "tests/TamberAddIn/RequestFixture.h"

namespace tamber::test {
namespace {

namespace fs = std::filesystem;

// Runs the retriever in-process against archives that a real archiving run has just produced, then
// checks its exit code, console text, output folder and what reached the mail store. Retrieve
// makes one run on the calling thread; RetrieveWithAddIn puts that run on a second thread so the
// calling thread can dispatch the add-in's window messages. Tests that want a failed hand-over
// call Retrieve with nothing listening, or hold the window queue, the folder lock or the pipe
// themselves. The last tests damage the archive's files before a run, and start the built program
// through a shell or a pseudo-terminal.
struct Outcome {
  int exit = -1;
  std::u16string console;
  CString folder;
  int passwordAsked = 0;
};

// How long these tests let the add-in go without taking a message.
constexpr std::chrono::milliseconds kTestRestoreWait{3000};

// One run of the retriever with its console and password prompt replaced by lambdas that write
// into the outcome. With typed null the prompt is declined, yet still counted, so passwordAsked
// tells whether the retriever asked and not whether it got an answer. The output folder is asked
// for after Run, because the run decides whether there is one.
Outcome Retrieve(std::vector<std::u16string> args, const std::u16string* typed = nullptr) {
  Outcome outcome;
  CRetriever retriever([&](const CString& text) { outcome.console += text.str(); },
                       [&](CString& password) {
                         ++outcome.passwordAsked;
                         if (!typed) return false;
                         password = typed->c_str();
                         return true;
                       },
                       kTestRestoreWait);
  std::vector<CString> list;
  for (const auto& arg : args) list.emplace_back(arg.c_str());
  outcome.exit = retriever.Run(list);
  outcome.folder = retriever.GetOutputFolder();
  return outcome;
}

// Opens every file in the folder as a message, so a file that is no readable message fails the
// calling test. The result is a set: two messages with the same subject count once, and one
// without a subject adds nothing, so tests that compare sizes need distinct subjects.
std::set<std::u16string> SubjectsOfFiles(const CString& folder) {
  std::set<std::u16string> subjects;
  for (const auto& entry : fs::directory_iterator(platform::ToFsPath(folder.str()))) {
    CMsgFile file;
    EXPECT_TRUE(file.Open(platform::Utf8ToUtf16(entry.path().string()).c_str()));
    LPSPropValue value = nullptr;
    if (SUCCEEDED(HrGetOneProp(file.GetMessage(), PR_SUBJECT_W, &value)))
      subjects.insert(value->Value.lpszW);
    // Freed on both paths: value starts as null and stays harmless to free when the property is
    // not found.
    MAPIFreeBuffer(value);
  }
  return subjects;
}

bool Contains(const std::u16string& text, const std::u16string& part) {
  return text.find(part) != std::u16string::npos;
}

// The retriever on a thread of its own while this thread serves the add-in's hidden window, as
// the mail client's user-interface thread does, with the add-in listening on its pipe.
Outcome RetrieveWithAddIn(CConnect& connect, std::vector<std::u16string> args,
                          const std::u16string* typed = nullptr) {
  // Declared first so that it is destroyed last, after the listening thread has been stopped at
  // the end of this function.
  HiddenWindowPump pump(connect);
  connect.m_hListeningThread = CreateThread(nullptr, 0, &ListeningThread, &connect, 0, nullptr);
  // The retriever is started only after this wait, so that it does not come to the pipe before the
  // listening thread offers it.
  EXPECT_TRUE(WaitNamedPipeW(kRequestPipeName, NMPWAIT_WAIT_FOREVER));
  Outcome got;
  std::atomic<bool> done{false};
  std::thread retriever([&] {
    // The result is stored before done is set. The loop below looks only at done, and got is not
    // read until the thread has been joined.
    got = Retrieve(std::move(args), typed);
    done = true;
  });
  MSG msg{};
  while (!done) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    // PeekMessageW returns at once when the queue is empty, so the short sleep keeps the loop from
    // spinning while a request is still picked up within about 10 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The thread writes to locals of this function by reference and must end before they go. The
  // listener is stopped only after that, as the retriever may need it until its last step.
  retriever.join();
  connect.StopListeningThread();
  return got;
}

// Gives each test a fresh profile whose archive starts without rows. Tests call Archive first and
// then hand Data() to the retriever as its first argument.
class RetrieverTest : public ::testing::Test {
 protected:
  // An archive of |subjects| made by a run, secured with |passcode| when one is given.
  void Archive(const std::vector<std::u16string>& subjects, const char16_t* passcode = nullptr) {
    // The passcode has to be in the options before Start, since that run is what writes the
    // secured archive.
    if (passcode) {
      p.connect->m_Options.SetSecure(TRUE);
      ASSERT_TRUE(p.connect->m_Options.SetPasscode(passcode));
    }
    for (const auto& subject : subjects) p.AddMail(p.Folder(u"Inbox"), subject, u"body text");
    ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
    // One row per subject holds only for the first run in a profile, so a second call in the same
    // test would fail here. A failed ASSERT leaves just this helper; the test body goes on.
    ASSERT_EQ(p.Rows().size(), subjects.size());
  }
  std::u16string Data() const { return platform::Utf8ToUtf16((p.archive / "Data").string()); }

  ArchiveProfile p;
};

// Covers too few arguments (two), too many (five), and "::" in the store or the folder name. The
// data folder "a" is never reported as missing, which shows that the arguments are judged before
// the archive is looked for.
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
  // Refused runs must not leave an output folder behind, not even an empty one.
  EXPECT_TRUE(fs::is_empty(platform::PrivateTempFolder()));
}

// The path is repeated in the message exactly as it was given, so the user can see which argument
// was wrong.
TEST_F(RetrieverTest, AMissingArchiveIsNamed) {
  Outcome got = Retrieve({u"/no/such/archive/Data", u"Personal Folders", u"Inbox"});
  EXPECT_EQ(got.exit, RETRIEVER_ARCHIVE_UNREADABLE);
  EXPECT_TRUE(Contains(got.console, u"Archive data folder not found: /no/such/archive/Data"));
}

// No listening thread is started here, so the pipe does not exist and opening it ends with Windows
// error 2, file not found. Extraction comes before sending: all three messages are already in the
// folder when the hand-over fails, and they have to stay there.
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

// Marks one of two rows after archiving, so one file is expected. The subject is not checked, only
// that a single message was extracted and that the skipped one was mentioned.
TEST_F(RetrieverTest, RowsMarkedDeletedStayInTheArchive) {
  Archive({u"alpha", u"beta"});
  {
    CSQL sql;
    ASSERT_EQ(sql.OpenDB((Data() + u"\\1").c_str()), TAMBER_SUCCESS);
    ASSERT_EQ(sql.SetMailAsDeleted(1), TAMBER_SUCCESS);
    // Closed before the retriever opens the same file, so the mark is finished and no handle of
    // this test is in the way.
    sql.CloseDB();
  }
  Outcome got = Retrieve({Data(), u"Personal Folders", u"Inbox"});
  EXPECT_EQ(SubjectsOfFiles(got.folder).size(), 1u);
  EXPECT_TRUE(Contains(got.console, u"message deleted in the archive, skipped"));
}

// A version-1 file keeps a deleted message's data in its row: the mark alone keeps it back.
TEST_F(RetrieverTest, DeletedRowsOfAVersion1ArchiveStayBehind) {
  // Built by hand outside the profile's own archive, because the archiving run in these tests does
  // not write this layout.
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
  // Name of the fixture message and its Deleted value: "Subject" becomes row 1 and must come out,
  // "sent" becomes row 2 and must not. Both rows carry the complete bytes of their file, so a
  // reader that ignored the mark would extract two messages.
  const std::pair<const char*, int> rows[] = {{"Subject", 0}, {"sent", 1}};
  for (size_t i = 0; i < 2; ++i) {
    std::ifstream in(FixturesDir() / "msg" / (std::string(rows[i].first) + ".msg"),
                     std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(i + 1));
    sqlite3_bind_int(insert, 2, rows[i].second);
    // SQLITE_TRANSIENT makes SQLite take its own copy. The statement keeps its bindings after the
    // reset, while bytes is gone at the end of each pass.
    sqlite3_bind_blob(insert, 3, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_reset(insert);
  }
  // The statement has to be finalized first: sqlite3_close refuses to close a connection that
  // still has one, and the file would stay open during the run below.
  sqlite3_finalize(insert);
  sqlite3_close(db);

  Outcome got = Retrieve({platform::Utf8ToUtf16(data.string()), u"Personal Folders", u"Inbox"});
  EXPECT_EQ(SubjectsOfFiles(got.folder), (std::set<std::u16string>{CorpusSubject("Subject")}));
  EXPECT_TRUE(Contains(got.console, u"message deleted in the archive, skipped"));
  EXPECT_EQ(got.exit, RETRIEVER_NOT_SENT);  // nothing listens: only the sending failed
}

// Four runs over one secured archive: wrong password, declined prompt, right password typed, right
// password as fourth argument. A wrong password is asked for once, with no second try, and names
// no output folder.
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
  // Without typed text the prompt returns false; declining ends with the same exit code as a wrong
  // password.
  Outcome none = Retrieve({Data(), u"Personal Folders", u"Inbox"});
  EXPECT_EQ(none.exit, RETRIEVER_WRONG_PASSWORD);

  Outcome typed = Retrieve({Data(), u"Personal Folders", u"Inbox"}, &right);
  EXPECT_EQ(typed.passwordAsked, 1);
  EXPECT_EQ(SubjectsOfFiles(typed.folder),
            (std::set<std::u16string>{u"secret one", u"secret two"}));
  EXPECT_FALSE(Contains(typed.console, u"Warning"));

  // A fourth argument replaces the prompt, so the count stays 0, but the retriever warns about it.
  // The typed run above must not show that warning.
  Outcome onLine = Retrieve({Data(), u"Personal Folders", u"Inbox", right});
  EXPECT_EQ(onLine.passwordAsked, 0);
  EXPECT_TRUE(Contains(onLine.console, u"\nWarning: a password on the command line"));
  EXPECT_EQ(SubjectsOfFiles(onLine.folder).size(), 2u);
}

// A folder name of 520 characters makes the request too long. The limit concerns only the request,
// so the message is extracted all the same and must still be in the folder afterwards.
TEST_F(RetrieverTest, ARequestTooLongForTheAddInIsNotSent) {
  Archive({u"alpha"});
  Outcome got = Retrieve({Data(), u"Personal Folders", std::u16string(520, u'F')});
  EXPECT_EQ(got.exit, RETRIEVER_NOT_SENT);
  EXPECT_TRUE(Contains(got.console, u"not sent"));
  EXPECT_FALSE(Contains(got.console, u"Sent to Microsoft Outlook"));
  EXPECT_EQ(SubjectsOfFiles(got.folder).size(), 1u);
}

// The whole round trip: extract, send, let the add-in import into "Back", and archive again.
TEST_F(RetrieverTest, TheAddInRestoresEveryMessageReadAndUnstampedAndTheNextRunTakesThemAgain) {
  Archive({u"alpha", u"beta", u"gamma"});
  const GUID back = p.AddFolder(p.store->RootFolder(), u"Back");
  Outcome got = RetrieveWithAddIn(*p.connect.get(), {Data(), u"Personal Folders", u"Back"});
  ASSERT_EQ(got.exit, RETRIEVER_OK) << platform::Utf16ToUtf8(got.console);
  EXPECT_TRUE(Contains(got.console, u"\nSent to Microsoft Outlook"));
  EXPECT_TRUE(
      Contains(got.console, u"\nRestored 3 messages into \"Back\" of \"Personal Folders\""));

  auto mail = MailIn(p, back);
  // The order in which messages arrive is not part of the check, so they are sorted by subject
  // before the comparison.
  std::sort(mail.begin(), mail.end(), [](auto& a, auto& b) { return a.subject < b.subject; });
  EXPECT_EQ(mail, (std::vector<FolderMail>{
                      {u"alpha", true, u""}, {u"beta", true, u""}, {u"gamma", true, u""}}));
  // After a complete restore the folder has nothing left to keep and must be gone.
  EXPECT_FALSE(fs::exists(platform::ToFsPath(got.folder.str())));
  ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
  // Three rows from the first run plus three for the restored copies. Had the import left the
  // copies looking already archived, the count would stay at 3.
  EXPECT_EQ(p.Rows().size(), 6u);
}

// A mail client busy for longer than the retriever waits comes to the request only after the
// retriever has ended. The retriever has withdrawn it by then, so what it said stays true: the
// messages stay in the folder it named, the late request restores nothing, and a run again
// restores every message once.
TEST_F(RetrieverTest, ARequestTheBusyMailClientComesToLateRestoresNothingAndARunAgainRestoresOnce) {
  Archive({u"alpha", u"beta", u"gamma"});
  const GUID back = p.AddFolder(p.store->RootFolder(), u"Back");
  // Declared outside the block because it is checked after the block ends. The block itself ends
  // the first pump and listener before RetrieveWithAddIn sets up its own pair on the same add-in.
  Outcome busy;
  {
    HiddenWindowPump pump(*p.connect.get());
    p.connect->m_hListeningThread =
        CreateThread(nullptr, 0, &ListeningThread, p.connect.get(), 0, nullptr);
    ASSERT_TRUE(WaitNamedPipeW(kRequestPipeName, NMPWAIT_WAIT_FOREVER));
    // The mail client's thread does not come to its queue while the retriever runs.
    busy = Retrieve({Data(), u"Personal Folders", u"Back"});
    // Only now is the queue served, after Retrieve has returned on this same thread. Waiting for
    // one request makes sure that the late one has really been handled before the checks below
    // look for its effects.
    pump.PumpUntilRequests(1);
    p.connect->StopListeningThread();
  }
  EXPECT_EQ(busy.exit, RETRIEVER_NOT_RESTORED) << platform::Utf16ToUtf8(busy.console);
  for (const std::u16string& says :
       {std::u16string(u"did not restore 3 of 3 messages"),
        std::u16string(u"The request is withdrawn: the mail client will not restore them later"),
        u"they stay in " + busy.folder.str()})
    EXPECT_TRUE(Contains(busy.console, says)) << platform::Utf16ToUtf8(busy.console);
  EXPECT_TRUE(MailIn(p, back).empty()) << "the late request restored what was said to stay";
  EXPECT_EQ(SubjectsOfFiles(busy.folder), (std::set<std::u16string>{u"alpha", u"beta", u"gamma"}));

  // A new run with a folder of its own. Three messages in "Back" afterwards, and not six, show
  // that the late request added none.
  Outcome again = RetrieveWithAddIn(*p.connect.get(), {Data(), u"Personal Folders", u"Back"});
  EXPECT_EQ(again.exit, RETRIEVER_OK) << platform::Utf16ToUtf8(again.console);
  auto mail = MailIn(p, back);
  std::sort(mail.begin(), mail.end(), [](auto& a, auto& b) { return a.subject < b.subject; });
  EXPECT_EQ(mail, (std::vector<FolderMail>{
                      {u"alpha", true, u""}, {u"beta", true, u""}, {u"gamma", true, u""}}));
  // The first run's folder is kept by design, since its messages were not restored, so the test
  // removes it itself.
  fs::remove_all(platform::ToFsPath(busy.folder.str()));
}

// An import under way holds the folder: the retriever that has waited long enough meets it, does
// not withdraw what the add-in is taking, and waits for the import to end.
TEST_F(RetrieverTest, AnImportUnderWayIsWaitedForAndNeverWithdrawnFrom) {
  Archive({u"alpha", u"beta", u"gamma"});
  HiddenWindowPump pump(*p.connect.get());
  p.connect->m_hListeningThread =
      CreateThread(nullptr, 0, &ListeningThread, p.connect.get(), 0, nullptr);
  ASSERT_TRUE(WaitNamedPipeW(kRequestPipeName, NMPWAIT_WAIT_FOREVER));
  // The retriever's thread appends to console while this thread searches it, so both go through
  // this mutex. The variable exit needs none: it is read only after the join.
  std::mutex consoleMutex;
  std::u16string console;
  const auto saw = [&](const std::u16string& part) {
    std::lock_guard lock(consoleMutex);
    return Contains(console, part);
  };
  int exit = -1;
  // Long enough for this thread to hold the folder before the retriever first tries to withdraw.
  constexpr std::chrono::seconds kWait{10};
  std::thread retriever([&] {
    // Built directly and not through Retrieve, because the text has to be readable while the run
    // is still going on and the wait must be longer. The archive is not secured, so no password
    // callback is given.
    CRetriever run(
        [&](const CString& text) {
          std::lock_guard lock(consoleMutex);
          console += text.str();
        },
        nullptr, kWait);
    exit = run.Run({CString(Data().c_str()), CString(u"Personal Folders"), CString(u"Inbox")});
  });
  // This thread plays the add-in importing the folder, from the folder's first moment on.
  fs::path folder;
  // The folder's name is not known until the retriever has made it, so the private temp folder is
  // polled for an entry starting with "BWR".
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const auto& entry : fs::directory_iterator(platform::PrivateTempFolder()))
          if (entry.path().filename().string().rfind("BWR", 0) == 0) folder = entry.path();
        return !folder.empty();
      },
      std::chrono::seconds(60)));
  {
    // Held until the end of the block. Taking it soon after the folder appears matters: it has to
    // be held before the retriever's 10 seconds are over, or the retriever could withdraw the
    // messages first.
    const CReArchiveFolderLock import(CString(platform::Utf8ToUtf16(folder.string()).c_str()));
    EXPECT_TRUE(import.IsHeld());
    // This text is the sign that the retriever has met the lock. The two minutes leave ample room
    // for the extraction and the 10-second wait that come before it.
    EXPECT_TRUE(WaitFor([&] { return saw(u"The mail client is restoring the messages"); },
                        std::chrono::minutes(2)));
    // Counted while the lock is still held and after the retriever has met it, so 3 means that it
    // left the files alone.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3)
        << "nothing was taken from the import";
    // Emptied before the lock is released at the closing brace. In the other order the retriever
    // could find the folder free with its files still there, which is what a request nobody took
    // looks like.
    fs::remove_all(folder);  // every file imported
  }
  retriever.join();
  EXPECT_EQ(exit, RETRIEVER_OK);
  EXPECT_TRUE(saw(u"\nRestored 3 messages into \"Inbox\" of \"Personal Folders\""));
  // The request itself comes to a folder that is gone: it changes nothing.
  pump.PumpUntilRequests(1);
  // Stopped only after the queued request has been handled, so that the check below also covers
  // what that request might have left behind.
  p.connect->StopListeningThread();
  EXPECT_TRUE(fs::is_empty(platform::PrivateTempFolder()));
}

// Calls the sending function on its own, without an archive. The pipe has one instance and nobody
// serves it, so the function has to give up by itself and return 0.
TEST_F(RetrieverTest, APipeThatStaysBusyIsGivenUpAfterAFewWaits) {
  HANDLE server = CreateNamedPipeW(kRequestPipeName, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 1, 0, 0,
                                   0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  std::vector<HANDLE> queue;  // clients the server never takes
  // Opens clients until one is refused, so the test need not know how many the pipe accepts. The
  // handles stay open in queue, since closing them could make room again.
  for (HANDLE client; (client = CreateFileW(kRequestPipeName, GENERIC_WRITE, 0, nullptr,
                                            OPEN_EXISTING, 0, nullptr)) != INVALID_HANDLE_VALUE;)
    queue.push_back(client);
  std::u16string console;
  EXPECT_EQ(SendRequestToMailClient(CString(u"-Restore x"),
                                    [&](const CString& text) { console += text.str(); }),
            0);
  // Compared as a whole: the busy line is shown once however often the function waits, and no
  // other text follows it.
  EXPECT_EQ(console, u"\npipe busy.. wait for 1 second");
  for (HANDLE client : queue) CloseHandle(client);
  CloseHandle(server);
}

// ---- damaged and hostile input: each case says what the retriever answers, and that nothing of
// the archive is lost and nothing of the run is left behind.

using FileContents = std::map<std::string, std::string>;

// Maps each file name to its full bytes, so comparing two results with == notices a file that was
// added, removed or changed. It looks only at the folder's own entries and not below them.
FileContents ContentsOf(const fs::path& folder) {
  FileContents contents;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    contents[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return contents;
}

// The seed is fixed, so a failing case can be repeated with the same bytes.
std::string RandomBytes(size_t size) {
  std::mt19937 generator(31);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

// Creates the file or replaces it completely. The stream is a temporary that closes at the end of
// the statement, so the bytes are written out before the function returns.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A row whose small container unpacks to far more than its row says the message is.
void AddInflatingRow(const fs::path& database) {
  // 16u << 20 is 16,777,216 zero bytes, which deflate to a small container. The row below gives
  // 1000 as the size, so unpacking yields more than sixteen thousand times what was announced.
  const std::vector<BYTE> zeros(16u << 20, 0);
  CZipMemFile in(const_cast<BYTE*>(zeros.data()), static_cast<UINT>(zeros.size()), 0);
  CZipMemFile out;
  CZipArchive zip;
  zip.Open(out, CZipArchive::zipCreate);
  ASSERT_TRUE(zip.AddNewFile(in, u"0123.msg", -1, 7, 65536));
  // A ZIP's directory follows its entries and is written on closing, so out is complete, and its
  // length right, only after this call.
  zip.Close(0, false);
  CSQL sql;
  ASSERT_EQ(sql.OpenDB(platform::Utf8ToUtf16(database.string()).c_str()), TAMBER_SUCCESS);
  ASSERT_EQ(
      sql.AddMessage(u"s", u"s@example.com", u"t", u"bomb", u"", 0, u"\\Inbox", TAMBER_FLAG_ZIPPED,
                     1000, static_cast<DWORD>(out.GetLength()), out.GetData(), nullptr, 0),
      TAMBER_SUCCESS);
  sql.CloseDB();
}

// Each case makes a new archive of two messages, damages one file or asks for a bad target, and
// runs the retriever with the add-in listening. Beyond the exit code and text it balances the
// messages: restored plus leftInFolder is 2 wherever extraction took place, and 0 where the run
// was refused before it.
TEST(RetrieverDamagedInput, SaysWhatBecameOfTheMessagesAndLosesNothing) {
  enum class Damage {
    None,
    RandomSecond,
    TruncatedSecond,
    RandomFirst,
    InflatingRow,
    NoConf,
    RandomConf,
    TruncatedConf
  };
  struct Case {
    const char* name;
    Damage damage;
    bool secured;
    std::u16string store;
    std::u16string folder;
    int exit;
    std::u16string says;  // "<Data>" stands for the archive's data folder
    size_t restored;      // messages that arrive in "Back"
    size_t leftInFolder;  // messages waiting in the folder the retriever names
  } cases[] = {
      {"no such store", Damage::None, false, u"No Such Store", u"Back", RETRIEVER_NOT_RESTORED,
       u"did not restore 2 of 2 messages", 0, 2},
      {"no such folder", Damage::None, false, u"Personal Folders", u"NoSuchFolder",
       RETRIEVER_NOT_RESTORED, u"did not restore 2 of 2 messages", 0, 2},
      {"nested folder", Damage::None, false, u"Personal Folders", u"Inbox/Back",
       RETRIEVER_INVALID_ARGUMENTS, u"\"Inbox/Back\" names a folder inside another", 0, 0},
      {"random second database", Damage::RandomSecond, false, u"Personal Folders", u"Back",
       RETRIEVER_SOME_MESSAGES_FAILED, u"the archive database <Data>\\2 cannot be read", 2, 0},
      {"truncated second database", Damage::TruncatedSecond, false, u"Personal Folders", u"Back",
       RETRIEVER_SOME_MESSAGES_FAILED, u"the archive database <Data>\\2 cannot be read", 2, 0},
      {"random only database", Damage::RandomFirst, false, u"Personal Folders", u"Back",
       RETRIEVER_ARCHIVE_UNREADABLE, u"failed to open DB file <Data>\\1", 0, 0},
      {"container inflating beyond its row", Damage::InflatingRow, false, u"Personal Folders",
       u"Back", RETRIEVER_SOME_MESSAGES_FAILED, u"the message's container is damaged", 2, 0},
      {"secured without conf", Damage::NoConf, true, u"Personal Folders", u"Back",
       RETRIEVER_ARCHIVE_UNREADABLE, u"configuration database <Data>\\conf is missing", 0, 0},
      {"secured with random conf", Damage::RandomConf, true, u"Personal Folders", u"Back",
       RETRIEVER_ARCHIVE_UNREADABLE, u"configuration database <Data>\\conf cannot be read", 0, 0},
      {"secured with truncated conf", Damage::TruncatedConf, true, u"Personal Folders", u"Back",
       RETRIEVER_ARCHIVE_UNREADABLE, u"configuration database <Data>\\conf cannot be read", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new profile per case, so that damage done in one does not reach the next.
    ArchiveProfile p;
    const std::u16string password = u"open sesame";
    if (c.secured) {
      p.connect->m_Options.SetSecure(TRUE);
      ASSERT_TRUE(p.connect->m_Options.SetPasscode(password.c_str()));
    }
    for (const char16_t* subject : {u"alpha", u"beta"})
      p.AddMail(p.Folder(u"Inbox"), subject, u"body text");
    ASSERT_EQ(p.connect->Start(), TAMBER_SUCCESS);
    // Added after the archiving run and therefore empty, so whatever is found in it later was put
    // there by the restore.
    const GUID back = p.AddFolder(p.store->RootFolder(), u"Back");
    const fs::path data = p.archive / "Data";
    std::string first;
    {
      // Read before any damage is done: its length sets the size of the random files and its first
      // half makes the truncated one. The block closes the stream before the same file may be
      // overwritten.
      std::ifstream in(data / "1", std::ios::binary);
      first.assign(std::istreambuf_iterator<char>(in), {});
    }
    switch (c.damage) {
      case Damage::None:
        break;
      case Damage::RandomSecond:
        // The two messages are in database 1, so a bad database 2 costs none of them: both are
        // still restored, and only the exit code and the text report the trouble.
        WriteBytes(data / "2", RandomBytes(first.size()));
        break;
      case Damage::TruncatedSecond:
        // Half a database still begins with a valid SQLite header, unlike the random bytes, so the
        // fault shows only when the missing part is needed.
        WriteBytes(data / "2", first.substr(0, first.size() / 2));
        break;
      case Damage::RandomFirst:
        WriteBytes(data / "1", RandomBytes(first.size()));
        break;
      case Damage::InflatingRow:
        AddInflatingRow(data / "1");
        break;
      case Damage::NoConf:
        fs::remove(data / "conf");
        break;
      case Damage::RandomConf:
        // The size is taken while the argument is evaluated, before WriteBytes opens the file and
        // empties it.
        WriteBytes(data / "conf", RandomBytes(fs::file_size(data / "conf")));
        break;
      case Damage::TruncatedConf: {
        std::ifstream in(data / "conf", std::ios::binary);
        const std::string conf{std::istreambuf_iterator<char>(in), {}};
        WriteBytes(data / "conf", conf.substr(0, conf.size() / 2));
        break;
      }
    }
    // Taken after the damage, so the later comparison shows what the run itself changed, not what
    // the test did.
    const FileContents archiveBefore = ContentsOf(data);

    Outcome got = RetrieveWithAddIn(
        *p.connect.get(), {platform::Utf8ToUtf16(data.string()), c.store, c.folder}, &password);

    std::u16string says = c.says;
    // The data path differs from case to case, so the table holds a placeholder; 6 is the length
    // of "<Data>".
    if (const size_t at = says.find(u"<Data>"); at != std::u16string::npos)
      says.replace(at, 6, platform::Utf8ToUtf16(data.string()));
    EXPECT_EQ(got.exit, c.exit) << platform::Utf16ToUtf8(got.console);
    EXPECT_TRUE(Contains(got.console, says)) << platform::Utf16ToUtf8(got.console);
    if (c.exit == RETRIEVER_ARCHIVE_UNREADABLE && c.secured) {
      EXPECT_EQ(got.passwordAsked, 0);  // no password opens a key that cannot be read
    }
    // Nothing lost: the archive is as it was, and every message extracted either arrived or
    // waits in the folder the retriever names.
    EXPECT_EQ(ContentsOf(data), archiveBefore);
    EXPECT_EQ(MailIn(p, back).size(), c.restored);
    // Every entry in the private temp folder must be the one the retriever named, so a stray
    // folder fails even when it is empty. For "no such store" the loop finds one folder with 2
    // files; after a full restore its body does not run at all.
    size_t waiting = 0;
    for (const auto& entry : fs::directory_iterator(platform::PrivateTempFolder())) {
      EXPECT_EQ(entry.path(), platform::ToFsPath(got.folder.str()));
      waiting += ContentsOf(entry.path()).size();
    }
    EXPECT_EQ(waiting, c.leftInFolder);
    if (c.leftInFolder) {
      EXPECT_TRUE(Contains(got.console, u"they stay in " + got.folder.str()));
    }
  }
}

// The program: its exit code, and a password read from standard input when it is no terminal.
// What a program showed on a terminal of its own, and its exit code (-1: it did not end by
// itself within a minute).
struct TerminalRun {
  int exit = -1;
  std::string shown;
};

// Runs |argv| on a new pseudo-terminal, as a user at a console would, and types |typed| once the
// program has switched the echo off to read a secret (what comes earlier would be dropped).
TerminalRun RunOnTerminal(const std::vector<std::string>& argv, const std::string& typed) {
  // Forks the program with a pseudo-terminal as its standard streams, then loops over three
  // things: collect output, type once the echo is off, and watch the deadline. The loop ends when
  // the terminal closes or the minute is over, and the child is reaped either way.
  TerminalRun run;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return run;
  if (pid == 0) {
    // execv wants a null-terminated array of non-const pointers but does not change the strings.
    // It does not search PATH, so argv[0] has to be a usable path; if it cannot be started, the
    // child ends with 127.
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  bool typedYet = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    // The 20 ms limit lets the loop go on to the echo and deadline checks while the program is
    // silent, as it is when it waits for a password.
    if (::poll(&ready, 1, 20) > 0) {
      char buffer[256];
      const ssize_t n = ::read(master, buffer, sizeof(buffer));
      // On Linux, reading the master side once the other side is closed gives an error and not an
      // end of file, so both 0 and -1 count as the end.
      if (n <= 0) break;  // the program has ended and closed the terminal
      run.shown.append(buffer, static_cast<size_t>(n));
    }
    termios modes{};
    // The modes read through the master are those of the terminal the program uses, which is how
    // its switching off of ECHO becomes visible here.
    if (!typedYet && ::tcgetattr(master, &modes) == 0 && !(modes.c_lflag & ECHO)) {
      typedYet = ::write(master, typed.data(), typed.size()) == static_cast<ssize_t>(typed.size());
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      break;
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  // A program killed at the deadline ended by a signal, so WIFEXITED is false and the result is
  // -1.
  run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The program: its exit code, its usage line, and a password read from standard input when it is
// no terminal, or asked for on a line of its own on a terminal.
TEST_F(RetrieverTest, TheProgramTakesThePasswordFromStandardInputAndEndsWithItsExitCode) {
  // Nothing listens in this test, so RETRIEVER_NOT_SENT is the good result: the password was
  // accepted, the message extracted, and only the sending failed.
  Archive({u"secret one"}, u"open sesame");
  const std::string data = (p.archive / "Data").string();
  // Quoted for the shell, so that 'Personal Folders' stays one argument. The terminal case does
  // without quotes because it passes its arguments as a list.
  const std::string archiveArgs = "'" + data + "' 'Personal Folders' Inbox";
  struct Case {
    std::string input;
    std::string args;
    bool terminal;  // run on a pseudo-terminal, as a user at a console would
    int exit;
    std::string says;
    // Text that must not appear; empty means there is none to check.
    std::string never;
  } cases[] = {
      {"", "only-one-argument", false, RETRIEVER_INVALID_ARGUMENTS, "Usage: Retriever", ""},
      {"", "--help", false, RETRIEVER_INVALID_ARGUMENTS, "Usage: Retriever", ""},
      {"wrong guess\n", archiveArgs, false, RETRIEVER_WRONG_PASSWORD, "does not open", ""},
      {"open sesame\n", archiveArgs, false, RETRIEVER_NOT_SENT, "not reached", ""},
      {"open sesame\n", archiveArgs, true, RETRIEVER_NOT_SENT,
       "Version 2\r\nPassword: ", "Version 2Password"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args + (c.terminal ? " on a terminal" : ""));
    std::string output;
    int exit = -1;
    if (c.terminal) {
      const TerminalRun run =
          RunOnTerminal({RETRIEVER_PROGRAM, data, "Personal Folders", "Inbox"}, c.input);
      output = run.shown;
      exit = run.exit;
    } else {
      const fs::path input = p.root.path() / "stdin.txt";
      // The temporary stream closes at the end of the statement, so the input is on disk before
      // the shell opens it.
      std::ofstream(input) << c.input;
      // TAMBER_ROOT is set for this one command only and points the program at the test's own
      // root. Standard error is merged in, so usage and error lines are found wherever they were
      // printed.
      const std::string command = "TAMBER_ROOT='" + p.root.path().string() + "' " +
                                  RETRIEVER_PROGRAM + " " + c.args + " <'" + input.string() +
                                  "' 2>&1";
      FILE* program = ::popen(command.c_str(), "r");
      ASSERT_NE(program, nullptr);
      char buffer[256];
      while (std::fgets(buffer, sizeof(buffer), program)) output += buffer;
      const int status = ::pclose(program);
      exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    EXPECT_EQ(exit, c.exit) << output;
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
    // An empty string is found at position 0 of any output, so without this condition the cases
    // that leave never empty would fail.
    if (!c.never.empty()) {
      EXPECT_EQ(output.find(c.never), std::string::npos) << output;
    }
    // The password must not show up in any case, and on the terminal this also proves that it was
    // not echoed as it was typed.
    EXPECT_EQ(output.find("open sesame"), std::string::npos);
  }
}

}  // namespace
}  // namespace tamber::test

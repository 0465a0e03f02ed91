// kill -9 of the mail-client host at random points of an archiving run, then a run to the end:
// no message is lost (each is archived, its stamp names a row with its subject, and the index
// finds the row), every database passes PRAGMA integrity_check, no message has two rows, and
// with the deletion options on every archived message older than their date has left its
// folder exactly once. TAMBER_CRASH_MESSAGES and TAMBER_CRASH_SEEDS make the run longer. Two
// mail profiles sharing the archive are killed in turn right after a batch's "rows" journal,
// before its commit, and lose nothing of each other's either; archiving at the same moment and
// killed together, each message is stored once. A SIGTERM in the middle of a run ends the host
// without waiting for the run to finish; the next run archives the rest, each message once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "Common/Options/COptions.h"
#include "Platform/FastFind/FastFind.h"
#include "Platform/Mapi/FolderLock.h"
#include "Platform/Mapi/MailStore.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiSession.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/PropertyValue.h"
#include "Platform/Mapi/StoreFolder.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/Time.h"
#include "tests/Support/TestRoot.h"
#include "tests/Support/WaitFor.h"
#include "tests/TamberAddIn/ArchiveReadBack.h"
#include "tests/TamberAddIn/HostProcess.h"
#include "tests/TamberAddIn/InstalledAddIn.h"
#include "tests/TamberAddIn/MailGenerator.h"

namespace {

namespace fs = std::filesystem;
using platform::ComPtr;
using namespace platform::mapi;

int FromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  const int value = text ? std::atoi(text) : 0;
  return value > 0 ? value : fallback;
}

// The archive folder the wizard chose: the one holding Data/GUID.dat.
fs::path FindArchive(const fs::path& root) {
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->path().filename() == "GUID.dat" && it->path().parent_path().filename() == "Data")
      return it->path().parent_path().parent_path();
  }
  return {};
}

// The database as the next run finds it: a kill inside a commit leaves a hot journal, which the
// next opening rolls back (a read-only opening cannot, and would not read the file at all). The
// check runs on a copy of the file with its journal, so that the archive stays as the kill left it.
std::string IntegrityCheck(const fs::path& file, const fs::path& scratch) {
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  const fs::path copy = scratch / file.filename();
  fs::copy_file(file, copy);
  for (const char* suffix : {"-journal", "-wal"}) {
    const fs::path companion = file.string() + suffix;
    if (fs::exists(companion)) fs::copy_file(companion, copy.string() + suffix);
  }
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) != SQLITE_OK ||
        sqlite3_step(statement) != SQLITE_ROW) {
      result = std::string("cannot check: ") + sqlite3_errmsg(db);
    } else {
      result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  fs::remove_all(scratch);
  return result;
}

// "file.row" -> subject of every row of the archive.
std::map<std::u16string, std::u16string> RowSubjects(const fs::path& archive) {
  std::map<std::u16string, std::u16string> rows;
  for (const auto& row : tamber::test::ReadArchiveRows(archive)) {
    rows[platform::Utf8ToUtf16(std::to_string(row.file) + "." + std::to_string(row.id))] =
        row.subject;
  }
  return rows;
}

// Subject and TamberPropInfo of every message of the top-level folder |name|, read through a
// fresh logon.
std::vector<std::pair<std::u16string, std::u16string>> FolderStamps(const fs::path& profile,
                                                                    const std::u16string& name) {
  IMAPISession* raw = nullptr;
  EXPECT_EQ(MapiSession::Logon(profile, &raw), S_OK);
  ComPtr<IMAPISession> session(raw);
  auto store = static_cast<MapiSession*>(raw)->DefaultStore();
  GUID wanted{};
  for (const GUID& child : store->ChildFolders(store->RootFolder())) {
    if (UnicodeOf(store->FolderProps(child)[PROP_ID(PR_DISPLAY_NAME_W)]) == name) wanted = child;
  }
  ComPtr<IMAPIFolder> folder(new StoreFolder(store, wanted, false));
  std::vector<std::pair<std::u16string, std::u16string>> stamps;
  for (const GUID& message : store->MessagesIn(wanted)) {
    Bytes entry = store->EntryIdOf(EntryKind::Message, message);
    ComPtr<IUnknown> object;
    ULONG type = 0;
    if (FAILED(folder->OpenEntry(static_cast<ULONG>(entry.size()),
                                 reinterpret_cast<LPENTRYID>(entry.data()), nullptr, 0, &type,
                                 object.Out())))
      continue;
    auto* opened = static_cast<IMessage*>(object.get());
    LPSPropValue subject = nullptr;
    std::pair<std::u16string, std::u16string> pair;
    if (SUCCEEDED(HrGetOneProp(opened, PR_SUBJECT_W, &subject))) pair.first = subject->Value.lpszW;
    MAPIFreeBuffer(subject);
    pair.second = tamber::test::NamedText(opened, u"TamberPropInfo");
    stamps.push_back(pair);
  }
  return stamps;
}

// What the user chose for archived mail in a round: kept (set up through the wizard's defaults),
// or, when delivered before the date, moved to Deleted Items or deleted permanently.
enum class Deletion { kNone, kMove, kPermanent };

// The local delivery time (the delete-before date is a local time) of generated message |number|.
ULONGLONG LocalDeliveryTime(int number) {
  const ULONGLONG utc = tamber::test::MailGenerator::DeliveryTime(number);
  FILETIME utcTime{static_cast<DWORD>(utc), static_cast<DWORD>(utc >> 32)}, local{};
  EXPECT_TRUE(FileTimeToLocalFileTime(&utcTime, &local));
  return (static_cast<ULONGLONG>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
}

// The texts of the batch journals in |data|.
std::set<std::string> JournalTexts(const fs::path& data) {
  std::set<std::string> texts;
  std::error_code ec;
  for (fs::directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().rfind("Batch", 0) != 0 || it->path().extension() != ".jnl")
      continue;
    std::ifstream in(it->path(), std::ios::binary);
    texts.insert(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  return texts;
}

// True when a journal in |data| that is not among |leftovers| says its batch's rows and index
// entries are durable: that batch's originals are then being stamped, moved or deleted.
bool ANewIndexedJournal(const fs::path& data, const std::set<std::string>& leftovers) {
  for (const std::string& text : JournalTexts(data)) {
    if (!leftovers.count(text) &&
        text.substr(0, text.find('\n')).find("indexed") != std::string::npos)
      return true;
  }
  return false;
}

// The number a generated subject carries ("... #17").
int NumberOf(const std::u16string& subject) {
  const size_t hash = subject.rfind(u" #");
  return hash == std::u16string::npos ? -1
                                      : std::stoi(platform::Utf16ToUtf8(subject.substr(hash + 2)));
}

// The archive after the last run: every database sound, one row per message of |messages|
// (|rows|: "file.row" -> subject), and the index finds every row. The number of second rows.
int ExpectArchiveWhole(const fs::path& archive, const fs::path& scratch,
                       const std::map<std::u16string, std::u16string>& rows, int messages) {
  for (const fs::path& file : tamber::test::ArchiveDatabases(archive))
    EXPECT_EQ(IntegrityCheck(file, scratch), "ok") << file;
  // A run finishes the batch a killed one left in flight, so no message gets a second row, and
  // none is lost.
  std::map<std::u16string, int> rowsOfSubject;
  for (const auto& [row, subject] : rows) ++rowsOfSubject[subject];
  int duplicates = 0;
  for (const auto& [subject, count] : rowsOfSubject) duplicates += count - 1;
  EXPECT_EQ(duplicates, 0);
  EXPECT_EQ(rowsOfSubject.size(), static_cast<size_t>(messages));
  // Every archived message is findable: the subjects are made of these words.
  const auto hits = tamber::test::IndexHits(
      archive,
      u"meeting OR report OR quarter OR please OR review OR attached OR thanks OR project OR "
      u"budget OR team OR update OR client OR schedule OR deadline OR the OR and OR for OR "
      u"with OR from OR we OR will OR next OR week OR figures OR draft OR final OR numbers OR "
      u"call");
  const std::set<std::u16string> found(hits.begin(), hits.end());
  int unfindable = 0;
  for (const auto& [row, subject] : rows) unfindable += found.count(row) ? 0 : 1;
  EXPECT_EQ(unfindable, 0);
  return duplicates;
}

// Every message numbered [first, first + count) of |profile| is where the user's rules say:
// stamped with its row in the Inbox, or (delivered before |limit|) moved to Deleted Items once or
// deleted. The numbers of messages in the Inbox and in Deleted Items.
std::pair<size_t, size_t> ExpectMessagesInPlace(
    const fs::path& profile, const std::map<std::u16string, std::u16string>& rows,
    Deletion deletion, ULONGLONG limit, int first, int count) {
  const auto inbox = FolderStamps(profile, u"Inbox");
  const auto deletedItems = FolderStamps(profile, u"Deleted Items");
  std::map<int, int> inInbox, inDeletedItems;
  int unstamped = 0;
  for (const auto& [subject, info] : inbox) {
    ++inInbox[NumberOf(subject)];
    const auto row = rows.find(info);
    if (row == rows.end() || row->second != subject) ++unstamped;
  }
  for (const auto& [subject, info] : deletedItems) ++inDeletedItems[NumberOf(subject)];
  EXPECT_EQ(unstamped, 0);
  int misplaced = 0;
  std::string where;  // the first few misplaced messages
  for (int number = first; number < first + count; ++number) {
    const bool leaves = deletion != Deletion::kNone && LocalDeliveryTime(number) < limit;
    const int expectedInbox = leaves ? 0 : 1;
    const int expectedDeleted = leaves && deletion == Deletion::kMove ? 1 : 0;
    if (inInbox[number] == expectedInbox && inDeletedItems[number] == expectedDeleted) continue;
    if (++misplaced <= 10) {
      where += "\n  #" + std::to_string(number) + ": " + std::to_string(inInbox[number]) +
               " in the Inbox, " + std::to_string(inDeletedItems[number]) + " in Deleted Items";
    }
  }
  EXPECT_EQ(misplaced, 0) << where;
  return {inbox.size(), deletedItems.size()};
}

// Messages numbered [first, first + count) in the Inbox of |profile|.
void GenerateMail(const fs::path& profile, int seed, int first, int count) {
  tamber::test::MailGenerator generator(profile, static_cast<unsigned>(seed));
  tamber::test::MailShape shape;
  shape.minBody = 1024;
  shape.maxBody = 8 * 1024;
  shape.attachmentEvery = 10;
  generator.Generate(first, count, shape);
}

// The host's arguments for an Archive Now run in |profile| that ends when the run is over.
std::vector<std::string> ArchiveNow(const fs::path& profile) {
  return {"--profile", profile.string(), "run", "--press", "Archive Now", "--exit-when-idle"};
}

// Two mail profiles of the user sharing the archive |root|/archive: |first| with the add-in
// installed and its options saved (archived mail delivered before |limit| moved to Deleted
// Items), |second| a profile beside it.
void PrepareProfilesSharingTheArchive(const fs::path& root, const fs::path& first,
                                      const fs::path& second, ULONGLONG limit) {
  COptions options;
  options.SetArchiveLocation(CString::FromUtf8((root / "archive").string()));
  options.SetDeleteArchived(TRUE);
  options.SetDeletePermanently(FALSE);
  options.SetDeleteBeforeDate(limit);
  std::ostringstream out, err;
  tamber::test::PrepareInstalledAddIn(root, first, options, out, err);
  ASSERT_FALSE(::testing::Test::HasFatalFailure()) << err.str();
  ASSERT_EQ(CreateMailProfile(second, u"Personal Folders"), S_OK);
}

// A read transaction on an archive database, held while the object lives: a writer's commit in
// that file waits for it (within its busy wait), so rows written before a commit stay
// uncommitted, and this reader tells them from committed ones.
class CommitHold {
 public:
  CommitHold() = default;
  ~CommitHold() {
    if (m_db) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
  }
  CommitHold(const CommitHold&) = delete;
  CommitHold& operator=(const CommitHold&) = delete;

  // Takes the hold once |file| holds its tables; false (and nothing held) before.
  bool Take(const fs::path& file) {
    if (m_db) return true;
    std::error_code ec;
    if (!fs::exists(file, ec)) return false;
    sqlite3* db = nullptr;
    // Read-write: a kill earlier may have left a journal to roll back before the file is read.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_busy_timeout(db, 10000) == SQLITE_OK &&
        sqlite3_exec(db, "BEGIN; SELECT count(*) FROM TBWMessages;", nullptr, nullptr, nullptr) ==
            SQLITE_OK) {
      m_db = db;
      return true;
    }
    if (db) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return false;
  }
  // True when the held file has a row |id| that was committed before the hold.
  bool Committed(long long id) const {
    sqlite3_stmt* statement = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(m_db, "SELECT 1 FROM TBWMessages WHERE MessageID = ?", -1, &statement,
                           nullptr) == SQLITE_OK) {
      sqlite3_bind_int64(statement, 1, id);
      found = sqlite3_step(statement) == SQLITE_ROW;
    }
    sqlite3_finalize(statement);
    return found;
  }

 private:
  sqlite3* m_db = nullptr;
};

// True when a "rows" journal in |data| that is not among |leftovers| names a row of the first
// database that |hold| does not see committed: its batch is between its journal and its commit.
bool ARowsJournalBeforeItsCommit(const fs::path& data, const std::set<std::string>& leftovers,
                                 const CommitHold& hold) {
  for (const std::string& text : JournalTexts(data)) {
    if (leftovers.count(text) || text.substr(0, text.find('\n')).find("rows") == std::string::npos)
      continue;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      // "1.<row>\t<entry identifier>...": rows of the first database.
      if (line.rfind("1.", 0) != 0 || line.find('\t') == std::string::npos) continue;
      if (!hold.Committed(std::stoll(line.substr(2, line.find('\t') - 2)))) return true;
    }
  }
  return false;
}

// Runs Archive Now in |profile| and kills the host right after a batch's "rows" journal is
// written, before the commit of its rows (held back by a reader of the first database).
void KillRightAfterARowsJournal(tamber::test::HostProcess& host, const fs::path& profile,
                                const fs::path& data) {
  const std::set<std::string> leftovers = JournalTexts(data);
  CommitHold hold;
  hold.Take(data / "1");
  ASSERT_TRUE(host.Start(ArchiveNow(profile)));
  const bool aimed = tamber::test::WaitFor(
      [&] {
        return !host.Running() ||
               (hold.Take(data / "1") && ARowsJournalBeforeItsCommit(data, leftovers, hold));
      },
      std::chrono::seconds(120));
  ASSERT_TRUE(aimed && host.Running()) << "no batch was caught before its commit\n"
                                       << host.Output() << host.ErrorOutput();
  host.Kill();
}

// Kills the host |kills| times at random moments of Archive Now runs over |messages| generated
// messages, then lets a run end. Every database stays sound; every message has one row, which the
// index finds; each message is where the user's rules say: stamped in the Inbox, or (delivered
// before the delete-before date) moved to Deleted Items once or deleted.
void KillRunsAndCheck(Deletion deletion, int messages, int seed, int kills) {
  tamber::test::TestRoot root;
  const fs::path profile = root.path() / "profile";
  tamber::test::HostProcess host(root.path());
  // Two thirds of the messages lie before the delete-before date.
  const ULONGLONG limit = LocalDeliveryTime(messages * 2 / 3);
  if (deletion == Deletion::kNone) {
    ASSERT_EQ(CreateMailProfile(profile, u"Personal Folders"), S_OK);
    ASSERT_EQ(host.Run({"--profile", profile.string(), "install-addin", TAMBER_ADDIN_PATH}), 0);
  } else {
    COptions options;
    options.SetArchiveLocation(CString::FromUtf8((root.path() / "archive").string()));
    options.SetDeleteArchived(TRUE);
    options.SetDeletePermanently(deletion == Deletion::kPermanent);
    options.SetDeleteBeforeDate(limit);
    std::ostringstream out, err;
    tamber::test::PrepareInstalledAddIn(root.path(), profile, options, out, err);
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << err.str();
  }
  GenerateMail(profile, seed, 0, messages);
  const std::vector<std::string> run = ArchiveNow(profile);

  std::mt19937 random(static_cast<unsigned>(seed) * 7919u);
  int killed = 0;
  for (int k = 0; k < kills; ++k) {
    const fs::path data = root.path() / "archive" / "Data";
    const std::set<std::string> leftovers = JournalTexts(data);
    ASSERT_TRUE(host.Start(run));
    if (deletion == Deletion::kNone) {
      std::this_thread::sleep_for(std::chrono::milliseconds(400 + random() % 6000));
    } else {
      // A random moment while a batch's originals are being finished, where a cut-off batch
      // leaves mail that the rules take out of its folder. A run that ends first is not killed.
      tamber::test::WaitFor([&] { return !host.Running() || ANewIndexedJournal(data, leftovers); },
                            std::chrono::seconds(120));
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
    }
    host.Kill();
    ++killed;
    for (const fs::path& file : tamber::test::ArchiveDatabases(FindArchive(root.path())))
      EXPECT_EQ(IntegrityCheck(file, root.path() / "check"), "ok") << file;
  }
  ASSERT_EQ(host.Run(run), 0) << host.Output() << host.ErrorOutput();

  const fs::path archive = FindArchive(root.path());
  ASSERT_FALSE(archive.empty());
  const auto rows = RowSubjects(archive);
  const int duplicates = ExpectArchiveWhole(archive, root.path() / "check", rows, messages);
  // Where each message is: what stays carries the stamp of its row.
  const auto [inInboxCount, inDeletedCount] =
      ExpectMessagesInPlace(profile, rows, deletion, limit, 0, messages);
  std::cout << "seed " << seed << ": " << rows.size() << " rows for " << messages << " messages, "
            << inInboxCount << " in the Inbox, " << inDeletedCount << " in Deleted Items, "
            << duplicates << " duplicates after " << killed << " kills\n";
}

TEST(CrashSafetyTest, KilledRunsLoseNothingAndKeepTheDatabasesSound) {
  const int messages = FromEnvironment("TAMBER_CRASH_MESSAGES", 400);
  const int seeds = FromEnvironment("TAMBER_CRASH_SEEDS", 2);
  for (int seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    KillRunsAndCheck(Deletion::kNone, messages, seed, 3);
  }
}

// The same with archived mail moved to Deleted Items or deleted: a batch a kill cut off is
// finished by the next run with the same rules, so every archived message older than the date
// leaves its folder exactly once.
TEST(CrashSafetyTest, KilledRunsMoveOrDeleteEveryArchivedMessageOnce) {
  // Fewer messages than the round above, so that the two rounds add little to the suite's time;
  // the kills still fall inside the runs.
  const int messages = FromEnvironment("TAMBER_CRASH_MESSAGES", 150);
  const int seeds = FromEnvironment("TAMBER_CRASH_SEEDS", 1);
  for (const Deletion deletion : {Deletion::kMove, Deletion::kPermanent}) {
    for (int seed = 1; seed <= seeds; ++seed) {
      SCOPED_TRACE(std::string(deletion == Deletion::kMove ? "moved" : "deleted") + ", seed " +
                   std::to_string(seed));
      KillRunsAndCheck(deletion, messages, 100 + seed, 3);
    }
  }
}

// SIGTERM in the middle of Archive Now: the host ends without waiting for the run to archive
// every message (it stops at its next message, as a Stop does), and the next run archives the
// rest, each message once.
TEST(CrashSafetyTest, ASignalEndsTheHostInTheMiddleOfARunAndTheNextRunArchivesTheRestOnce) {
  const int messages = 500;
  tamber::test::TestRoot root;
  const fs::path profile = root.path() / "profile";
  const fs::path archive = root.path() / "archive";
  tamber::test::HostProcess host(root.path());
  COptions options;
  options.SetArchiveLocation(CString::FromUtf8(archive.string()));
  std::ostringstream out, err;
  tamber::test::PrepareInstalledAddIn(root.path(), profile, options, out, err);
  ASSERT_FALSE(::testing::Test::HasFatalFailure()) << err.str();
  {
    // Small mail, so that the run is long in messages rather than in bytes.
    tamber::test::MailGenerator generator(profile, 31);
    tamber::test::MailShape shape;
    shape.minBody = 512;
    shape.maxBody = 2 * 1024;
    shape.attachmentEvery = 0;
    generator.Generate(0, messages, shape);
  }
  const std::vector<std::string> run = {"--profile", profile.string(), "run",
                                        "--press",   "Archive Now",    "--exit-when-idle"};
  ASSERT_TRUE(host.Start(run));
  // The signal comes once the first rows are durable: the run is under way.
  ASSERT_TRUE(tamber::test::WaitFor(
      [&] { return !host.Running() || !tamber::test::ReadArchiveRows(archive).empty(); },
      std::chrono::seconds(120)));
  host.Signal(SIGTERM);
  ASSERT_TRUE(tamber::test::WaitFor([&] { return !host.Running(); }, std::chrono::seconds(120)))
      << "the host did not end after SIGTERM";
  EXPECT_EQ(host.Wait(), 0) << host.Output() << host.ErrorOutput();
  EXPECT_NE(host.Output().find("Received SIGTERM; shutting down."), std::string::npos)
      << host.Output();
  // Ended long before the run could have archived everything: far fewer rows than messages.
  const size_t archivedBeforeSignal = tamber::test::ReadArchiveRows(archive).size();
  EXPECT_GT(archivedBeforeSignal, 0u);
  EXPECT_LT(archivedBeforeSignal, static_cast<size_t>(messages) / 2);
  std::cout << archivedBeforeSignal << " of " << messages << " messages archived before SIGTERM\n";

  ASSERT_EQ(host.Run(run), 0) << host.Output() << host.ErrorOutput();
  std::map<int, int> rowsOfMessage;
  for (const auto& [row, subject] : RowSubjects(archive)) ++rowsOfMessage[NumberOf(subject)];
  EXPECT_EQ(rowsOfMessage.size(), static_cast<size_t>(messages));
  int notOnce = 0;
  for (const auto& [number, rows] : rowsOfMessage) notOnce += rows == 1 ? 0 : 1;
  EXPECT_EQ(notOnce, 0);
}

// Two mail profiles of the user share the archive, and each run is killed in turn right after a
// batch's "rows" journal, before its commit: the ids that journal names were never stored. Then
// both profiles run to the end. No run removes, stamps or moves by a row of the other profile:
// every message of both has one row that the index finds, what stays in an Inbox carries its own
// row's stamp, and every archived message older than the date left its Inbox once.
TEST(CrashSafetyTest, ProfilesSharingTheArchiveKilledAfterARowsJournalLoseNothing) {
  const int messages = FromEnvironment("TAMBER_CRASH_MESSAGES", 150);
  tamber::test::TestRoot root;
  const fs::path first = root.path() / "first";
  const fs::path second = root.path() / "second";
  tamber::test::HostProcess host(root.path());
  const ULONGLONG limit = LocalDeliveryTime(messages * 4 / 3);
  PrepareProfilesSharingTheArchive(root.path(), first, second, limit);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  GenerateMail(first, 7, 0, messages);
  GenerateMail(second, 8, messages, messages);

  const fs::path data = root.path() / "archive" / "Data";
  for (const fs::path& profile : {first, second}) {
    SCOPED_TRACE("killed: " + profile.filename().string());
    KillRightAfterARowsJournal(host, profile, data);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    for (const fs::path& file : tamber::test::ArchiveDatabases(FindArchive(root.path())))
      EXPECT_EQ(IntegrityCheck(file, root.path() / "check"), "ok") << file;
  }
  for (const fs::path& profile : {first, second}) {
    ASSERT_EQ(host.Run(ArchiveNow(profile)), 0) << host.Output() << host.ErrorOutput();
  }

  const fs::path archive = FindArchive(root.path());
  ASSERT_FALSE(archive.empty());
  const auto rows = RowSubjects(archive);
  ExpectArchiveWhole(archive, root.path() / "check", rows, 2 * messages);
  {
    SCOPED_TRACE("first profile");
    ExpectMessagesInPlace(first, rows, Deletion::kMove, limit, 0, messages);
  }
  {
    SCOPED_TRACE("second profile");
    ExpectMessagesInPlace(second, rows, Deletion::kMove, limit, messages, messages);
  }
}

// Moves the messages of the Inbox of |profile| numbered from |first| into a new top-level folder
// "Later", which the walk reaches after the Inbox (folders are walked by name).
void MoveIntoLater(const fs::path& profile, int first) {
  IMAPISession* raw = nullptr;
  ASSERT_EQ(MapiSession::Logon(profile, &raw), S_OK);
  ComPtr<IMAPISession> session(raw);
  auto store = static_cast<MapiSession*>(raw)->DefaultStore();
  GUID inbox{}, later{};
  for (const GUID& child : store->ChildFolders(store->RootFolder())) {
    if (UnicodeOf(store->FolderProps(child)[PROP_ID(PR_DISPLAY_NAME_W)]) == u"Inbox") inbox = child;
  }
  ASSERT_EQ(store->CreateFolder(store->RootFolder(), u"Later", u"", u"IPF.Note", false, later),
            S_OK);
  for (const GUID& message : store->MessagesIn(inbox)) {
    ComPtr<IMAPIFolder> folder(new StoreFolder(store, inbox, false));
    Bytes entry = store->EntryIdOf(EntryKind::Message, message);
    ComPtr<IUnknown> object;
    ULONG type = 0;
    ASSERT_EQ(folder->OpenEntry(static_cast<ULONG>(entry.size()),
                                reinterpret_cast<LPENTRYID>(entry.data()), nullptr, 0, &type,
                                object.Out()),
              S_OK);
    LPSPropValue subject = nullptr;
    ASSERT_EQ(HrGetOneProp(static_cast<IMessage*>(object.get()), PR_SUBJECT_W, &subject), S_OK);
    const int number = NumberOf(subject->Value.lpszW);
    MAPIFreeBuffer(subject);
    object.Reset();
    GUID moved{};
    if (number < first) continue;
    ASSERT_EQ(store->TransferMessage(message, *store, later, true, moved), S_OK);
  }
}

// The folder of the store of |profile| that holds the mail folder |name|.
fs::path MailFolderDir(const fs::path& profile, const std::string& name) {
  for (auto it = fs::recursive_directory_iterator(profile);
       it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && it->path().filename() == name) return it->path();
  }
  return {};
}

// Where both runs are when the two hosts are killed together.
enum class KillPoint {
  // The first run is finishing its first batch, the second one has just started.
  kSecondJustStarted,
  // The first run has finished that batch and is finishing its next one.
  kFirstWentOn,
};

// Two mail profiles of the user share the archive (archived mail moved to Deleted Items when
// older than the date) and press Archive Now one just after the other. The first run is held
// while it finishes a batch (its Inbox is locked, so the stamps of the batch's originals wait),
// the second starts, and both hosts are killed together at |point|; then both run to the end at
// the same moment. Each message of both profiles has exactly one row, which the index finds,
// each message left in an Inbox carries its own row's stamp, each older one left its folder
// once, and no journal is left. Every step waits for what the runs show (journals, the
// toolbar), never for a time.
void ArchiveAtOnceKillTogetherAndCheck(KillPoint point) {
  constexpr int kInbox = 20, kLater = 20, kSecond = 40;
  constexpr int kFirst = kInbox + kLater;
  tamber::test::TestRoot root;
  const fs::path first = root.path() / "first";
  const fs::path second = root.path() / "second";
  const fs::path data = root.path() / "archive" / "Data";
  tamber::test::HostProcess firstHost(root.path() / "first-host");
  tamber::test::HostProcess secondHost(root.path() / "second-host");
  fs::create_directories(root.path() / "first-host");
  fs::create_directories(root.path() / "second-host");
  const ULONGLONG limit = LocalDeliveryTime(kFirst + kSecond / 2);
  PrepareProfilesSharingTheArchive(root.path(), first, second, limit);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  GenerateMail(first, 11, 0, kFirst);
  MoveIntoLater(first, kInbox);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  GenerateMail(second, 12, kFirst, kSecond);
  // One batch each (fewer messages than a batch holds): the first run's Inbox, its Later, and
  // the second run's Inbox.
  std::optional<platform::mapi::FolderLock> firstInbox, firstLater, secondInbox;
  firstInbox.emplace(MailFolderDir(first, "Inbox"), platform::mapi::FolderLock::Mode::Exclusive);
  firstLater.emplace(MailFolderDir(first, "Later"), platform::mapi::FolderLock::Mode::Exclusive);
  secondInbox.emplace(MailFolderDir(second, "Inbox"), platform::mapi::FolderLock::Mode::Exclusive);
  ASSERT_TRUE(firstInbox->Held() && firstLater->Held() && secondInbox->Held());
  const auto bothRunning = [&] { return firstHost.Running() && secondHost.Running(); };
  const auto outputs = [&] {
    return "first:\n" + firstHost.Output() + firstHost.ErrorOutput() + "second:\n" +
           secondHost.Output() + secondHost.ErrorOutput();
  };

  std::vector<std::string> watched = ArchiveNow(second);
  watched.push_back("--show-toolbar");
  ASSERT_TRUE(firstHost.Start(ArchiveNow(first)));
  // The first run's Inbox batch is durable, its originals wait for their stamps.
  ASSERT_TRUE(
      tamber::test::WaitFor([&] { return !firstHost.Running() || ANewIndexedJournal(data, {}); },
                            std::chrono::seconds(120)));
  ASSERT_TRUE(firstHost.Running()) << outputs();
  const std::set<std::string> firstBatch = JournalTexts(data);
  ASSERT_TRUE(secondHost.Start(watched));
  // The second run is under way: waiting for the archive, or with a batch of its own.
  ASSERT_TRUE(tamber::test::WaitFor(
      [&] {
        return !secondHost.Running() ||
               secondHost.Output().find("Waiting for the archive") != std::string::npos ||
               ANewIndexedJournal(data, firstBatch);
      },
      std::chrono::seconds(120)));
  ASSERT_TRUE(bothRunning()) << outputs();
  if (point == KillPoint::kFirstWentOn) {
    const std::set<std::string> seen = JournalTexts(data);
    firstInbox.reset();
    // The first batch is finished and its journal gone; the Later batch is durable and waits.
    ASSERT_TRUE(tamber::test::WaitFor(
        [&] {
          if (!firstHost.Running()) return true;
          const std::set<std::string> now = JournalTexts(data);
          for (const std::string& text : firstBatch) {
            if (now.count(text)) return false;
          }
          return ANewIndexedJournal(data, seen);
        },
        std::chrono::seconds(120)));
    ASSERT_TRUE(bothRunning()) << outputs();
  }
  firstHost.Kill();
  secondHost.Kill();
  for (const fs::path& file : tamber::test::ArchiveDatabases(root.path() / "archive"))
    EXPECT_EQ(IntegrityCheck(file, root.path() / "check"), "ok") << file;

  firstInbox.reset();
  firstLater.reset();
  secondInbox.reset();
  ASSERT_TRUE(firstHost.Start(ArchiveNow(first)));
  ASSERT_TRUE(secondHost.Start(ArchiveNow(second)));
  EXPECT_EQ(firstHost.Wait(), 0) << outputs();
  EXPECT_EQ(secondHost.Wait(), 0) << outputs();

  const fs::path archive = root.path() / "archive";
  const auto rows = RowSubjects(archive);
  ExpectArchiveWhole(archive, root.path() / "check", rows, kFirst + kSecond);
  {
    SCOPED_TRACE("first profile");
    ExpectMessagesInPlace(first, rows, Deletion::kMove, limit, 0, kFirst);
  }
  {
    SCOPED_TRACE("second profile");
    ExpectMessagesInPlace(second, rows, Deletion::kMove, limit, kFirst, kSecond);
  }
  EXPECT_TRUE(JournalTexts(data).empty());
}

TEST(CrashSafetyTest, ProfilesArchivingAtOnceAndKilledTogetherStoreEachMessageOnce) {
  for (const KillPoint point : {KillPoint::kSecondJustStarted, KillPoint::kFirstWentOn}) {
    SCOPED_TRACE(point == KillPoint::kSecondJustStarted ? "killed as the second run started"
                                                        : "killed as the first run went on");
    ArchiveAtOnceKillTogetherAndCheck(point);
  }
}

}  // namespace

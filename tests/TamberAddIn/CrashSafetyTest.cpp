// kill -9 of the mail-client host at random points of an archiving run, then a run to the end:
// no message is lost (each is archived, its stamp names a row with its subject, and the index
// finds the row), every database passes PRAGMA integrity_check, and no message has two rows.
// TAMBER_CRASH_MESSAGES and TAMBER_CRASH_SEEDS make the run longer.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "Platform/FastFind/FastFind.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiSession.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/PropertyValue.h"
#include "Platform/Mapi/StoreFolder.h"
#include "Platform/Win32/TextConversion.h"
#include "tests/Support/TestRoot.h"
#include "tests/TamberAddIn/ArchiveReadBack.h"
#include "tests/TamberAddIn/HostProcess.h"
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

// Subject and TamberPropInfo of every message of the Inbox, read through a fresh logon.
std::vector<std::pair<std::u16string, std::u16string>> InboxStamps(const fs::path& profile) {
  IMAPISession* raw = nullptr;
  EXPECT_EQ(MapiSession::Logon(profile, &raw), S_OK);
  ComPtr<IMAPISession> session(raw);
  auto store = static_cast<MapiSession*>(raw)->DefaultStore();
  GUID inbox{};
  for (const GUID& child : store->ChildFolders(store->RootFolder())) {
    if (UnicodeOf(store->FolderProps(child)[PROP_ID(PR_DISPLAY_NAME_W)]) == u"Inbox") inbox = child;
  }
  ComPtr<IMAPIFolder> folder(new StoreFolder(store, inbox, false));
  std::vector<std::pair<std::u16string, std::u16string>> stamps;
  for (const GUID& message : store->MessagesIn(inbox)) {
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

TEST(CrashSafetyTest, KilledRunsLoseNothingAndKeepTheDatabasesSound) {
  const int messages = FromEnvironment("TAMBER_CRASH_MESSAGES", 400);
  const int seeds = FromEnvironment("TAMBER_CRASH_SEEDS", 2);
  const int kills = 3;
  for (int seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    tamber::test::TestRoot root;
    const fs::path profile = root.path() / "profile";
    ASSERT_EQ(CreateMailProfile(profile, u"Personal Folders"), S_OK);
    {
      tamber::test::MailGenerator generator(profile, static_cast<unsigned>(seed));
      tamber::test::MailShape shape;
      shape.minBody = 1024;
      shape.maxBody = 8 * 1024;
      shape.attachmentEvery = 10;
      generator.Generate(0, messages, shape);
    }
    tamber::test::HostProcess host(root.path());
    ASSERT_EQ(host.Run({"--profile", profile.string(), "install-addin", TAMBER_ADDIN_PATH}), 0);
    const std::vector<std::string> run = {"--profile", profile.string(), "run", "--press",
                                          "Archive Now", "--exit-when-idle"};

    std::mt19937 random(static_cast<unsigned>(seed) * 7919u);
    int killed = 0;
    for (int k = 0; k < kills; ++k) {
      ASSERT_TRUE(host.Start(run));
      std::this_thread::sleep_for(std::chrono::milliseconds(400 + random() % 6000));
      host.Kill();
      ++killed;
      for (const fs::path& file : tamber::test::ArchiveDatabases(FindArchive(root.path())))
        EXPECT_EQ(IntegrityCheck(file, root.path() / "check"), "ok") << file;
    }
    ASSERT_EQ(host.Run(run), 0) << host.Output();

    const fs::path archive = FindArchive(root.path());
    ASSERT_FALSE(archive.empty());
    for (const fs::path& file : tamber::test::ArchiveDatabases(archive))
      EXPECT_EQ(IntegrityCheck(file, root.path() / "check"), "ok") << file;
    const auto rows = RowSubjects(archive);
    const auto stamps = InboxStamps(profile);
    ASSERT_EQ(stamps.size(), static_cast<size_t>(messages));
    int unarchived = 0;
    for (const auto& [subject, info] : stamps) {
      const auto row = rows.find(info);
      if (row == rows.end() || row->second != subject) ++unarchived;
    }
    EXPECT_EQ(unarchived, 0);
    // A run finishes the batch a killed one left in flight, so no message gets a second row.
    const size_t duplicates = rows.size() - (stamps.size() - unarchived);
    EXPECT_EQ(duplicates, 0u);
    std::cout << "seed " << seed << ": " << rows.size() << " rows for " << stamps.size()
              << " messages, " << duplicates << " duplicates after " << killed << " kills\n";
    // Every archived message is findable: the subjects are made of these words.
    const auto hits = tamber::test::IndexHits(
        archive,
        u"meeting OR report OR quarter OR please OR review OR attached OR thanks OR project OR "
        u"budget OR team OR update OR client OR schedule OR deadline OR the OR and OR for OR "
        u"with OR from OR we OR will OR next OR week OR figures OR draft OR final OR numbers OR "
        u"call");
    const std::set<std::u16string> found(hits.begin(), hits.end());
    int unfindable = 0;
    for (const auto& [subject, info] : stamps) unfindable += found.count(info) ? 0 : 1;
    EXPECT_EQ(unfindable, 0);
  }
}

}  // namespace

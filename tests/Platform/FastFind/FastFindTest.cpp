#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Platform/FastFind/FastFind.h"
#include "Platform/Win32/TextConversion.h"
#include "tests/Support/FileSizeLimit.h"
#include "tests/Support/TestRoot.h"

namespace fs = std::filesystem;

namespace {

struct Collected {
  std::vector<std::u16string> hits;
  int stopAfter = 0;  // answer 2 after this many hits; 0: never
};

int Collect(int, int, int, const char16_t* hit, void* userData) {
  auto* collected = static_cast<Collected*>(userData);
  collected->hits.emplace_back(hit);
  return collected->stopAfter && int(collected->hits.size()) >= collected->stopAfter ? 2 : 1;
}

class FastFindTest : public ::testing::Test {
 protected:
  std::string Folder() const { return m_root.path().string(); }
  fs::path IndexFile() const { return m_root.path() / "FastFind.idx"; }

  void* OpenWriter(int create) {
    void* writer = nullptr;
    EXPECT_EQ(BW_CreateFastFindIndexWriter(&writer, Folder().c_str(), 0, create), BW_FF_OK);
    return writer;
  }
  static int Add(void* writer, const char16_t* dbRow, const char16_t* subject,
                 const char16_t* all) {
    const char16_t* names[] = {u"DB.ROW", u"FROM", u"TO", u"MSGDATE", u"SUBJECT", u"ALL", nullptr};
    const char16_t* values[] = {dbRow, u"zed@example.org", u"ann", u"45000", subject, all, nullptr};
    const int flags[] = {1, 1, 1, 1, 3, 3, 0};
    return BW_FastFindAddBufferToIndexer(writer, names, values, flags);
  }
  std::vector<std::u16string> Search(const char16_t* query, int stopAfter = 0) {
    Collected collected;
    collected.stopAfter = stopAfter;
    EXPECT_EQ(BW_FastFindSearch(Folder().c_str(), query, Collect, &collected), BW_FF_OK);
    return collected.hits;
  }

  tamber::test::TestRoot m_root;
};

using Hits = std::vector<std::u16string>;

TEST_F(FastFindTest, AddsSearchesAndDeletesByExactKey) {
  void* writer = OpenWriter(1);
  ASSERT_EQ(Add(writer, u"1.5", u"Lunch on Friday", u"Caf\u00e9 at noon, e-mail me"), BW_FF_OK);
  ASSERT_EQ(Add(writer, u"1.50", u"Budget", u"numbers for the lunch"), BW_FF_OK);
  ASSERT_EQ(Add(writer, u"2.7", u"Party", u"friday evening"), BW_FF_OK);
  EXPECT_EQ(BW_FastFindOptimizeIndexer(writer), BW_FF_OK);
  BW_FastFindCloseIndexWriter(writer);

  EXPECT_EQ(Search(u"LUNCH"), (Hits{u"1.5", u"1.50"}));
  EXPECT_EQ(Search(u"FRIDAY AND LUNCH"), (Hits{u"1.5"}));
  EXPECT_EQ(Search(u"BUDGET OR PARTY"), (Hits{u"1.50", u"2.7"}));
  EXPECT_EQ(Search(u"CAFE"), (Hits{u"1.5"}));      // diacritics removed
  EXPECT_EQ(Search(u"E\\-MAIL"), (Hits{u"1.5"}));  // escaped dash: the phrase "e mail"
  // A dash or an ellipsis between the words does not empty the AND query.
  EXPECT_EQ(Search(u"LUNCH \u2013 FRIDAY"), (Hits{u"1.5"}));
  EXPECT_EQ(Search(u"LUNCH AND \u2026 AND FRIDAY"), (Hits{u"1.5"}));
  EXPECT_EQ(Search(u"ANN"), Hits{});               // fields with flag 1 are not searched
  EXPECT_EQ(Search(u"LUNCH", 1), (Hits{u"1.5"}));  // answer 2 stops
  EXPECT_EQ(Search(u"  "), Hits{});

  EXPECT_EQ(BW_FastFindDeleteDocuments(Folder().c_str(), u"DB.ROW", u"1.5"), BW_FF_OK);
  EXPECT_EQ(Search(u"LUNCH"), (Hits{u"1.50"}));
  EXPECT_EQ(BW_FastFindDeleteDocuments(Folder().c_str(), u"FROM", u"1.50"), BW_FF_INVALID_ARG);

  // A fresh writer empties the index; an ordinary one adds to it.
  writer = OpenWriter(0);
  ASSERT_EQ(Add(writer, u"3.1", u"more", u"lunch again"), BW_FF_OK);
  BW_FastFindCloseIndexWriter(writer);
  EXPECT_EQ(Search(u"LUNCH"), (Hits{u"1.50", u"3.1"}));
  BW_FastFindCloseIndexWriter(OpenWriter(1));
  EXPECT_EQ(Search(u"LUNCH"), Hits{});
}

TEST_F(FastFindTest, ErrorsAreResultsNotHits) {
  Collected collected;
  // No index in the folder: a failure, and no file is made by searching.
  EXPECT_EQ(BW_FastFindSearch(Folder().c_str(), u"A", Collect, &collected), BW_FF_FAILED);
  EXPECT_FALSE(fs::exists(IndexFile()));
  void* writer = nullptr;
  EXPECT_EQ(BW_CreateFastFindIndexWriter(&writer, nullptr, 0, 1), BW_FF_INVALID_ARG);
  EXPECT_EQ(writer, nullptr);
  EXPECT_EQ(BW_FastFindAddBufferToIndexer(nullptr, nullptr, nullptr, nullptr), BW_FF_INVALID_ARG);
  EXPECT_EQ(BW_FastFindOptimizeIndexer(nullptr), BW_FF_INVALID_ARG);

  writer = OpenWriter(1);
  EXPECT_EQ(Add(writer, u"", u"no key", u"text"), BW_FF_INVALID_ARG);
  ASSERT_EQ(Add(writer, u"1.1", u"x", u"text"), BW_FF_OK);
  BW_FastFindCloseIndexWriter(writer);
  // A callback answering 0 ends the search as a failure.
  EXPECT_EQ(BW_FastFindSearch(
                Folder().c_str(), u"TEXT", [](int, int, int, const char16_t*, void*) { return 0; },
                nullptr),
            BW_FF_FAILED);
}

// A query of thousands of common words would make FTS5 hold the word's positions in a long
// document once per word; past the limit the query is refused before it reaches the index.
TEST_F(FastFindTest, AQueryOfMoreWordsThanTheLimitIsRefused) {
  void* writer = OpenWriter(1);
  ASSERT_EQ(Add(writer, u"1.1", u"a", u"a b"), BW_FF_OK);
  BW_FastFindCloseIndexWriter(writer);
  const auto repeated = [](std::u16string_view word, int times, std::u16string_view between) {
    std::u16string text(word);
    for (int i = 1; i < times; ++i) (text += between) += word;
    return text;
  };
  const int limit = 256;  // as FastFind.h promises
  const struct {
    std::u16string query;
    int result;
    Hits hits;
  } cases[] = {
      {repeated(u"A", limit, u" AND "), BW_FF_OK, {u"1.1"}},
      {repeated(u"A", limit, u" OR ") + u" \u2013 \u2026", BW_FF_OK, {u"1.1"}},
      {repeated(u"A", limit + 1, u" AND "), BW_FF_INVALID_ARG, {}},
      {repeated(u"B", limit + 1, u" OR "), BW_FF_INVALID_ARG, {}},
      {repeated(u"A", limit + 1, u"\\-"), BW_FF_INVALID_ARG, {}},  // one word, many tokens
  };
  for (const auto& c : cases) {
    Collected collected;
    EXPECT_EQ(BW_FastFindSearch(Folder().c_str(), c.query.c_str(), Collect, &collected), c.result)
        << platform::Utf16ToUtf8(c.query.substr(0, 20));
    EXPECT_EQ(collected.hits, c.hits) << platform::Utf16ToUtf8(c.query.substr(0, 20));
  }
}

TEST_F(FastFindTest, HitsStreamPastOneChunkInTheOrderAdded) {
  void* writer = OpenWriter(1);
  Hits expected;
  for (int i = 0; i < 600; ++i) {
    const std::u16string key = u"1." + platform::Utf8ToUtf16(std::to_string(i));
    ASSERT_EQ(Add(writer, key.c_str(), u"common", u"word"), BW_FF_OK);
    expected.push_back(key);
  }
  BW_FastFindCloseIndexWriter(writer);
  EXPECT_EQ(Search(u"COMMON"), expected);
  EXPECT_EQ(Search(u"COMMON", 300).size(), 300u);
}

TEST_F(FastFindTest, RecognisesOnlyIndexFiles) {
  BW_FastFindCloseIndexWriter(OpenWriter(1));
  std::ofstream(m_root.path() / "FastFind.idx-journal") << "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";
  std::ofstream(m_root.path() / "GUID.dat") << "{00000000-0000-0000-0000-000000000000}";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((m_root.path() / "1").c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE TBWMail(x)", nullptr, nullptr, nullptr);
  sqlite3_close(db);

  EXPECT_NE(BW_FastFindIsIndexFile(IndexFile().c_str()), 0);
  for (const char* name : {"FastFind.idx-journal", "GUID.dat", "1", "absent"})
    EXPECT_EQ(BW_FastFindIsIndexFile((m_root.path() / name).c_str()), 0) << name;
  // Backslashes, as the system builds paths, name the same file.
  std::string windowsPath = IndexFile().string();
  std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
  EXPECT_NE(BW_FastFindIsIndexFile(windowsPath.c_str()), 0);
}

// The index keeps no text of its own; a deletion hands FTS5 back exactly the words it was given
// (accents, a lone surrogate) so that they leave the index: the number of the deleted last
// document comes again to the next one, which must not inherit its words.
TEST_F(FastFindTest, DeletionRemovesTheWordsOfTheDocument) {
  void* writer = OpenWriter(1);
  ASSERT_EQ(Add(writer, u"1.1", u"kept", u"shared words"), BW_FF_OK);
  ASSERT_EQ(Add(writer, u"1.2", u"Caf\u00e9 \xd800 omega", u"shared words \U0001F600"), BW_FF_OK);
  BW_FastFindCloseIndexWriter(writer);
  ASSERT_EQ(BW_FastFindDeleteDocuments(Folder().c_str(), u"DB.ROW", u"1.2"), BW_FF_OK);
  writer = OpenWriter(0);
  ASSERT_EQ(Add(writer, u"1.3", u"next", u"document"), BW_FF_OK);
  ASSERT_EQ(Add(writer, u"1.4", u"", u""), BW_FF_OK);  // no words at all
  EXPECT_EQ(BW_FastFindOptimizeIndexer(writer), BW_FF_OK);
  BW_FastFindCloseIndexWriter(writer);

  EXPECT_EQ(BW_FastFindDeleteDocuments(Folder().c_str(), u"DB.ROW", u"1.4"), BW_FF_OK);
  EXPECT_EQ(Search(u"OMEGA"), Hits{});
  EXPECT_EQ(Search(u"CAFE"), Hits{});
  EXPECT_EQ(Search(u"SHARED"), (Hits{u"1.1"}));
  EXPECT_EQ(Search(u"DOCUMENT"), (Hits{u"1.3"}));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(IndexFile().c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "INSERT INTO ftext(ftext, rank) VALUES('integrity-check', 0)", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

// An index of the first layout (the text stored in the full-text table) is written to,
// searched and deleted from as it is; only a fresh index gets the present layout.
TEST_F(FastFindTest, IndexOfTheFirstLayoutStaysUsable) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(IndexFile().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db,
                   "CREATE TABLE docs(docid INTEGER PRIMARY KEY, dbrow TEXT NOT NULL);"
                   "CREATE INDEX docs_dbrow ON docs(dbrow);"
                   "CREATE VIRTUAL TABLE ftext USING fts5(body,"
                   " tokenize = 'unicode61 remove_diacritics 2');"
                   "PRAGMA application_id = 1113015878;"
                   "INSERT INTO docs VALUES(1, '1.1'), (2, '1.2');"
                   "INSERT INTO ftext(rowid, body) VALUES(1, 'old lunch'), (2, 'old dinner');",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  EXPECT_NE(BW_FastFindIsIndexFile(IndexFile().c_str()), 0);

  void* writer = OpenWriter(0);
  ASSERT_EQ(Add(writer, u"2.1", u"new", u"lunch"), BW_FF_OK);
  BW_FastFindCloseIndexWriter(writer);
  EXPECT_EQ(Search(u"LUNCH"), (Hits{u"1.1", u"2.1"}));
  EXPECT_EQ(BW_FastFindDeleteDocuments(Folder().c_str(), u"DB.ROW", u"1.1"), BW_FF_OK);
  EXPECT_EQ(Search(u"LUNCH"), (Hits{u"2.1"}));
  EXPECT_EQ(Search(u"OLD"), (Hits{u"1.2"}));

  BW_FastFindCloseIndexWriter(OpenWriter(1));
  writer = OpenWriter(0);
  ASSERT_EQ(Add(writer, u"3.1", u"fresh", u"lunch"), BW_FF_OK);
  BW_FastFindCloseIndexWriter(writer);
  EXPECT_EQ(BW_FastFindDeleteDocuments(Folder().c_str(), u"DB.ROW", u"3.1"), BW_FF_OK);
  EXPECT_EQ(Search(u"LUNCH"), Hits{});
}

// Words that do not compress, so that a batch outgrows SQLite's page cache and spills to the file.
std::u16string RandomWords(std::mt19937& random, int count) {
  std::u16string text;
  for (int i = 0; i < count; ++i) {
    for (int letter = 0; letter < 8; ++letter) text += char16_t(u'a' + random() % 26);
    text += u' ';
  }
  return text;
}

// The index file may not grow past its size when the batch starts plus a little (RLIMIT_FSIZE
// with SIGXFSZ ignored, as a full disk): a batch too large for the room makes SQLite end the
// whole transaction by itself in the middle of the batch. Nothing added after that may become
// durable on its own, and the commit reports the failure: the batch's rows are removed then, and
// an entry left behind would later name another message under a reused row number.
TEST_F(FastFindTest, ABatchThatLosesItsTransactionOnAFullDiskLeavesNoEntry) {
  void* writer = OpenWriter(1);
  ASSERT_EQ(Add(writer, u"1.1", u"before", u"kept"), BW_FF_OK);
  bool failed = false;
  int committed = BW_FF_OK;
  {
    tamber::test::FileSizeLimit limit(fs::file_size(IndexFile()) + 256 * 1024);
    ASSERT_EQ(BW_FastFindBeginBatch(writer), BW_FF_OK);
    std::mt19937 random(7);
    int row = 2;
    for (; row < 3000 && !failed; ++row) {
      const std::u16string key = u"1." + platform::Utf8ToUtf16(std::to_string(row));
      failed = Add(writer, key.c_str(), u"bulk", RandomWords(random, 500).c_str()) != BW_FF_OK;
    }
    // Small documents after the failure, for which the disk would still have room.
    for (int i = 0; i < 3; ++i, ++row) {
      const std::u16string key = u"1." + platform::Utf8ToUtf16(std::to_string(row));
      Add(writer, key.c_str(), u"late", u"straggler");
    }
    committed = BW_FastFindCommitBatch(writer);
  }
  BW_FastFindCloseIndexWriter(writer);

  ASSERT_TRUE(failed) << "the limit never bound";
  EXPECT_NE(committed, BW_FF_OK);
  EXPECT_EQ(Search(u"STRAGGLER"), Hits{});
  EXPECT_EQ(Search(u"BULK"), Hits{});
  EXPECT_EQ(Search(u"KEPT"), (Hits{u"1.1"}));
}

// The add-in's batch writer and a deletion from the store sinks meet on one index: the deletion
// waits its turn and is not lost, and no document of the batch is lost either.
TEST_F(FastFindTest, DeletionWhileAnotherWriterAddsIsNotLost) {
  void* writer = OpenWriter(1);
  ASSERT_EQ(Add(writer, u"9.9", u"doomed", u"victim"), BW_FF_OK);
  std::atomic<bool> failed{false};
  std::thread batch([&] {
    for (int i = 0; i < 300; ++i) {
      const std::u16string key = u"5." + platform::Utf8ToUtf16(std::to_string(i));
      if (Add(writer, key.c_str(), u"batch", u"filler") != BW_FF_OK) failed = true;
    }
  });
  std::thread other([&] {
    void* second = nullptr;
    BW_CreateFastFindIndexWriter(&second, Folder().c_str(), 0, 0);
    for (int i = 0; i < 100; ++i)
      if (Add(second, u"6.1", u"second", u"writer") != BW_FF_OK) failed = true;
    BW_FastFindCloseIndexWriter(second);
  });
  EXPECT_EQ(BW_FastFindDeleteDocuments(Folder().c_str(), u"DB.ROW", u"9.9"), BW_FF_OK);
  batch.join();
  other.join();
  BW_FastFindCloseIndexWriter(writer);
  EXPECT_FALSE(failed);
  EXPECT_EQ(Search(u"VICTIM"), Hits{});
  EXPECT_EQ(Search(u"FILLER").size(), 300u);
  EXPECT_EQ(Search(u"WRITER").size(), 100u);
}

}  // namespace

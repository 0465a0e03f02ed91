/*
 * Builds a small archive on disk and later proves that it still opens with its contents intact.
 * MakeSampleArchive writes the index, databases and loose files and returns a snapshot of names
 * and bytes, which SameFiles can compare with a later one from FilesUnder. ExpectArchiveWorks goes
 * deeper and reads the data back through the storage classes; it relies on the same messages and
 * keys the builder used, so the two must change together. GatherIntoAndLink reunites an archive
 * split over two folders.
 */
#include "tests/TamberAddIn/SampleArchive.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "Common/Index/CIndex.h"
#include "Common/SQL/CConfigSQL.h"
#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"

namespace addin::test {
namespace {

namespace fs = std::filesystem;
using storage::test::Bytes;

void WriteFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// The seed must be 1 or 2, the database numbers: 1 picks element 0 and 2 picks element 1. The
// builder and the check share these static bytes.
const Bytes& SampleMessage(BYTE seed) {
  static const Bytes messages[] = {storage::test::Message(3000, 1),
                                   storage::test::Message(5000, 2)};
  return messages[seed - 1];
}

}  // namespace

FolderFiles FilesUnder(const fs::path& folder) {
  FolderFiles files;
  std::error_code ec;
  // The error code replaces exceptions, so a missing folder gives an empty map and an error on the
  // way ends the walk with what was gathered.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[fs::relative(it->path(), folder).generic_string()] = bytes.str();
  }
  return files;
}

::testing::AssertionResult SameFiles(const FolderFiles& actual, const FolderFiles& expected) {
  std::string differing;
  for (const auto& [name, bytes] : expected) {
    auto found = actual.find(name);
    if (found == actual.end())
      differing += " missing " + name + ";";
    else if (found->second != bytes)
      differing += " changed " + name + ";";
  }
  for (const auto& [name, bytes] : actual)
    if (!expected.count(name)) differing += " extra " + name + ";";
  if (differing.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "files differ:" << differing;
}

FolderFiles MakeSampleArchive(const fs::path& folder) {
  fs::create_directories(folder / "Data");
  {
    // The inner block destroys the index before the snapshot below reads its files.
    CIndex index;
    EXPECT_EQ(index.Init(folder.string().c_str(), TRUE), 1);
  }
  for (BYTE number : {BYTE{1}, BYTE{2}}) {
    CSQL db;
    EXPECT_EQ(db.OpenDB(storage::test::PathIn(folder / "Data", std::to_string(number).c_str())),
              TAMBER_SUCCESS);
    EXPECT_EQ(storage::test::Add(db, storage::test::Container(SampleMessage(number), kArchiveKey),
                                 TAMBER_FLAG_ZIPPED | TAMBER_FLAG_SECURED),
              TAMBER_SUCCESS);
    db.CloseDB();
  }
  {
    CConfigSQL conf;
    EXPECT_EQ(conf.OpenConfigDB(storage::test::PathIn(folder / "Data", "conf"), TRUE),
              TAMBER_SUCCESS);
    EXPECT_EQ(conf.SetEncryptedEncryptionKey(kEncryptedKeyText, 0, nullptr), TAMBER_SUCCESS);
    conf.CloseConfigDB();
  }
  WriteFile(folder / "Data" / "GUID.dat", "{7B0C6E1A-0000-4000-8000-000000000001}");
  // A journal of a database that nobody opens in these tests; an empty one is never hot.
  WriteFile(folder / "Data" / "2-journal", "");
  // The journals of batches cut-off runs left: the next run finishes each from its journal. The
  // third slot holds the journal another mail profile of the user left for its own store.
  WriteFile(folder / "Data" / "Batch2.jnl", "TAMBER-BATCH 1 indexed\n");
  WriteFile(folder / "Data" / "Batch3.jnl", "TAMBER-BATCH 2 indexed\nSTORE 0123ABCD\n");
  // Taken before the last two files are written, which keeps them out of the result. A file that
  // belongs to the archive must be written above this line.
  FolderFiles archive = FilesUnder(folder);
  WriteFile(folder / "Data" / "notes.txt", "the user's own notes");
  WriteFile(folder / "Data" / "4", "not a database: 3 is missing");
  return archive;
}

void ExpectArchiveWorks(const fs::path& folder) {
  for (BYTE number : {BYTE{1}, BYTE{2}}) {
    CSQL db;
    ASSERT_EQ(db.OpenDB(storage::test::PathIn(folder / "Data", std::to_string(number).c_str())),
              TAMBER_SUCCESS);
    HGLOBAL block = nullptr;
    ASSERT_EQ(db.GetMsgDataBin(db.GetLastRowIDInTBWMessages(), &block, kArchiveKey),
              TAMBER_SUCCESS);
    EXPECT_EQ(storage::test::TakeBlock(block), SampleMessage(number));
    db.CloseDB();
  }
  CConfigSQL conf;
  ASSERT_EQ(conf.OpenConfigDB(storage::test::PathIn(folder / "Data", "conf"), FALSE),
            TAMBER_SUCCESS);
  CString strEnc;
  ASSERT_EQ(conf.GetEncryptedEncryptionKey(conf.GetLastRowID(), strEnc), TAMBER_SUCCESS);
  EXPECT_EQ(std::u16string(strEnc), kEncryptedKeyText);
  conf.CloseConfigDB();
  std::vector<CString> indexFiles;
  CUtility::GetIndexFilesInFolder(CString(folder.u16string()), indexFiles);
  EXPECT_FALSE(indexFiles.empty());
  CIndex index;
  EXPECT_EQ(index.Init(folder.string().c_str(), FALSE), 1);
}

void GatherIntoAndLink(const fs::path& from, const fs::path& into) {
  // The paths are collected first because renaming files during the walk would change the tree
  // under the iterator.
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  for (const fs::path& file : files) {
    const fs::path there = into / fs::relative(file, from);
    fs::create_directories(there.parent_path());
    fs::rename(file, there);
  }
  // Only emptied folders are left by now. They must go before the link can take their name.
  fs::remove_all(from);
  fs::create_directory_symlink(into, from);
}

}  // namespace addin::test

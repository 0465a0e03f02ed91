// Storages: a transacted root keeps changes away from its file until Commit and drops them on
// Revert, a direct root writes them when it goes, element names match without regard to case,
// files that are not compound files fail to open cleanly, and a commit leaves the same file on
// every medium.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Com/Malloc.h"
#include "Platform/Ole/CompoundFile.h"
#include "Platform/Ole/StgApi.h"
#include "Platform/Ole/Storage.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/GlobalMemory.h"
#include "tests/Platform/Ole/OleTestSupport.h"
#include "tests/Support/TestRoot.h"

namespace {

using platform::ComPtr;
using tamber::test::ReadStream;
using tamber::test::WriteStream;
namespace fs = std::filesystem;

constexpr DWORD kReadWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

ComPtr<IStorage> Open(const std::u16string& path, DWORD mode) {
  ComPtr<IStorage> storage;
  EXPECT_EQ(StgOpenStorage(path.c_str(), nullptr, mode, nullptr, 0, storage.Out()), S_OK);
  return storage;
}

std::string Nested(IStorage* storage) {
  ComPtr<IStorage> inner;
  if (FAILED(storage->OpenStorage(u"inner", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                  inner.Out()))) {
    return "<missing>";
  }
  return ReadStream(inner.get(), u"deep");
}

TEST(StorageTest, TransactedRootCommitsAndReverts) {
  tamber::test::TestRoot root;
  const std::u16string path = (root.path() / "t.cfb").u16string();
  {
    ComPtr<IStorage> created;
    ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | kReadWrite, 0, created.Out()), S_OK);
    ASSERT_EQ(WriteStream(created.get(), u"first", "1"), S_OK);
  }
  auto storage = Open(path, kReadWrite | STGM_TRANSACTED);
  ASSERT_TRUE(storage);
  ASSERT_EQ(WriteStream(storage.get(), u"first", "changed"), S_OK);
  ASSERT_EQ(WriteStream(storage.get(), u"second", "2"), S_OK);
  // Not committed: another reader sees the file as it was.
  EXPECT_EQ(ReadStream(Open(path, STGM_READ).get(), u"first"), "1");

  ASSERT_EQ(storage->Revert(), S_OK);
  EXPECT_EQ(ReadStream(storage.get(), u"first"), "1");
  EXPECT_EQ(ReadStream(storage.get(), u"second"), "<missing>");

  // Changes in a nested storage belong to the root's transaction as well.
  {
    ComPtr<IStorage> inner;
    ASSERT_EQ(storage->CreateStorage(u"inner", STGM_CREATE | kReadWrite, 0, 0, inner.Out()), S_OK);
    ASSERT_EQ(WriteStream(inner.get(), u"deep", "d"), S_OK);
    ASSERT_EQ(inner->Commit(STGC_DEFAULT), S_OK);
  }
  EXPECT_EQ(Nested(Open(path, STGM_READ).get()), "<missing>");
  ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
  EXPECT_EQ(Nested(Open(path, STGM_READ).get()), "d");

  // Revert goes back to the last commit, not to the first state; release drops what is left.
  ASSERT_EQ(storage->DestroyElement(u"inner"), S_OK);
  ASSERT_EQ(storage->Revert(), S_OK);
  EXPECT_EQ(Nested(storage.get()), "d");
  ASSERT_EQ(WriteStream(storage.get(), u"dropped", "x"), S_OK);
  storage.Reset();
  EXPECT_EQ(ReadStream(Open(path, STGM_READ).get(), u"dropped"), "<missing>");
}

TEST(StorageTest, MemoryStorageRevertsToItsLastCommit) {
  auto storage = platform::ole::MakeMemoryStorage();
  ASSERT_TRUE(storage);
  ASSERT_EQ(WriteStream(storage.get(), u"kept", "k"), S_OK);
  ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
  ASSERT_EQ(WriteStream(storage.get(), u"dropped", "x"), S_OK);
  ASSERT_EQ(WriteStream(storage.get(), u"kept", "overwritten"), S_OK);
  ASSERT_EQ(storage->Revert(), S_OK);
  EXPECT_EQ(ReadStream(storage.get(), u"kept"), "k");
  EXPECT_EQ(ReadStream(storage.get(), u"dropped"), "<missing>");
}

TEST(StorageTest, DirectRootWritesWhenReleased) {
  tamber::test::TestRoot root;
  const std::u16string path = (root.path() / "d.cfb").u16string();
  {
    ComPtr<IStorage> storage;
    ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | kReadWrite, 0, storage.Out()), S_OK);
    ASSERT_EQ(WriteStream(storage.get(), u"s", "direct"), S_OK);
    EXPECT_EQ(storage->Revert(), S_OK);  // nothing to go back to in direct mode
  }
  EXPECT_EQ(ReadStream(Open(path, STGM_READ).get(), u"s"), "direct");
  // A read-only root refuses writes and never rewrites the file.
  auto readOnly = Open(path, STGM_READ);
  EXPECT_EQ(WriteStream(readOnly.get(), u"s", "no"), STG_E_ACCESSDENIED);
  EXPECT_EQ(readOnly->Commit(STGC_DEFAULT), STG_E_ACCESSDENIED);
}

TEST(StorageTest, NamesMatchWithoutCase) {
  tamber::test::TestRoot root;
  const std::u16string path = (root.path() / "n.cfb").u16string();
  {
    ComPtr<IStorage> storage;
    ASSERT_EQ(StgCreateDocfile(path.c_str(), STGM_CREATE | kReadWrite, 0, storage.Out()), S_OK);
    ASSERT_EQ(WriteStream(storage.get(), u"__substg1.0_0037001F", "subject"), S_OK);
    ASSERT_EQ(WriteStream(storage.get(), u"Grüße", "umlaut"), S_OK);
    ComPtr<IStream> again;
    EXPECT_EQ(storage->CreateStream(u"__SUBSTG1.0_0037001f", kReadWrite, 0, 0, again.Out()),
              STG_E_FILEALREADYEXISTS);
  }
  // After a trip through the file the names keep their case and still match without it.
  auto storage = Open(path, STGM_READ);
  EXPECT_EQ(ReadStream(storage.get(), u"__SUBSTG1.0_0037001f"), "subject");
  EXPECT_EQ(ReadStream(storage.get(), u"GRÜSSE"), "<missing>");  // no expansions
  EXPECT_EQ(ReadStream(storage.get(), u"GRÜßE"), "umlaut");
  ComPtr<IEnumSTATSTG> elements;
  ASSERT_EQ(storage->EnumElements(0, nullptr, 0, elements.Out()), S_OK);
  std::vector<std::u16string> names;
  STATSTG stat{};
  while (elements->Next(1, &stat, nullptr) == S_OK) {
    names.emplace_back(stat.pwcsName);
    CoTaskMemFree(stat.pwcsName);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Grüße", u"__substg1.0_0037001F"}));
}

TEST(StorageTest, NonCompoundFilesFailCleanly) {
  tamber::test::TestRoot root;
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"empty.msg", ""},
      {"text.msg", "From: someone\r\nSubject: not a compound file\r\n\r\nbody\r\n"},
      {"signature-only.msg", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)},
      {"header-only.msg",
       std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0')},
  };
  for (const auto& c : cases) {
    fs::path file = root.path() / c.name;
    std::ofstream(file, std::ios::binary) << c.content;
    ComPtr<IStorage> storage;
    HRESULT hr =
        StgOpenStorage(file.u16string().c_str(), nullptr, STGM_READ, nullptr, 0, storage.Out());
    EXPECT_TRUE(FAILED(hr)) << c.name;
    EXPECT_FALSE(storage) << c.name;
    EXPECT_EQ(fs::file_size(file), c.content.size()) << c.name;  // left as it was
  }
  ComPtr<IStorage> storage;
  EXPECT_EQ(StgOpenStorage((root.path() / "text.msg").u16string().c_str(), nullptr, STGM_READ,
                           nullptr, 0, storage.Out()),
            STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(StgOpenStorage((root.path() / "absent.msg").u16string().c_str(), nullptr, STGM_READ,
                           nullptr, 0, storage.Out()),
            STG_E_FILENOTFOUND);
  EXPECT_TRUE(FAILED(StgOpenStorage(root.path().u16string().c_str(), nullptr, STGM_READ, nullptr, 0,
                                    storage.Out())));
  EXPECT_EQ(StgIsStorageFile((root.path() / "text.msg").u16string().c_str()), S_FALSE);
}

}  // namespace

namespace {

// A message save builds the storage in memory and writes it in one go: the target is replaced
// whole, no temporary file stays beside it, and a failed write leaves the old file as it was.
TEST(StorageTest, SaveStorageToFileReplacesTheFileWhole) {
  tamber::test::TestRoot root;
  const fs::path folder = root.path() / "store";
  fs::create_directories(folder);
  const fs::path target = folder / "message.msg";
  std::ofstream(target) << "old contents";

  ComPtr<IStorage> memory = platform::ole::MakeMemoryStorage();
  ASSERT_EQ(WriteStream(memory.get(), u"first", "one"), S_OK);
  ASSERT_EQ(platform::ole::SaveStorageToFile(memory.get(), target), S_OK);

  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  ComPtr<IStorage> reopened =
      Open(platform::FromFsPath(target).str(), STGM_READ | STGM_SHARE_EXCLUSIVE);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(ReadStream(reopened.get(), u"first"), "one");

  // The folder is gone: the write fails and nothing is left anywhere.
  const fs::path missing = root.path() / "gone" / "message.msg";
  EXPECT_TRUE(FAILED(platform::ole::SaveStorageToFile(memory.get(), missing)));
  EXPECT_FALSE(fs::exists(missing.parent_path()));
  EXPECT_TRUE(FAILED(platform::ole::SaveStorageToFile(nullptr, target)));
  EXPECT_EQ(
      ReadStream(Open(platform::FromFsPath(target).str(), STGM_READ | STGM_SHARE_EXCLUSIVE).get(),
                 u"first"),
      "one");
}

// A commit hands the compound file to its medium in pieces (headers and small streams gathered,
// large streams as they are); whatever the medium, the pieces must land in order and whole.
TEST(StorageTest, CommittedStorageLeavesTheSameFileOnEveryMedium) {
  tamber::test::TestRoot root;
  auto patterned = [](std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 31 + i / 509);
    return bytes;
  };
  // Large streams on both sides of a small one, past the size of a gathered piece, none a whole
  // number of sectors; a nested storage with a large stream of its own.
  const std::pair<const char16_t*, std::string> streams[] = {
      {u"big", patterned(300001, 'a')},   {u"small", patterned(10, 'b')},
      {u"mid", patterned(5000, 'c')},     {u"second", patterned(70003, 'd')},
      {u"tiny", patterned(63, 'e')},
  };
  const std::string deep = patterned(100000, 'f');
  auto fill = [&](IStorage* storage) {
    for (const auto& [name, bytes] : streams) ASSERT_EQ(WriteStream(storage, name, bytes), S_OK);
    ComPtr<IStorage> inner;
    ASSERT_EQ(storage->CreateStorage(u"inner", STGM_CREATE | kReadWrite, 0, 0, inner.Out()), S_OK);
    ASSERT_EQ(WriteStream(inner.get(), u"deep", deep), S_OK);
  };
  auto fileBytes = [](const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  };

  ComPtr<IStorage> memory = platform::ole::MakeMemoryStorage();
  fill(memory.get());
  std::vector<std::uint8_t> written;
  ASSERT_EQ(platform::ole::SaveCompoundFile(
                dynamic_cast<platform::ole::Storage*>(memory.get())->Node(), written),
            S_OK);
  const std::string expected(written.begin(), written.end());

  struct Medium {
    const char* name;
    std::function<std::string()> commit;  // fills a storage on the medium and commits it
  };
  const Medium media[] = {
      {"lock bytes",
       [&] {
         ComPtr<ILockBytes> bytes;
         EXPECT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, bytes.Out()), S_OK);
         ComPtr<IStorage> storage;
         EXPECT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), STGM_CREATE | kReadWrite, 0,
                                                storage.Out()),
                   S_OK);
         fill(storage.get());
         EXPECT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
         HGLOBAL block = nullptr;
         EXPECT_EQ(GetHGlobalFromILockBytes(bytes.get(), &block), S_OK);
         const auto* data = static_cast<const char*>(GlobalLock(block));
         std::string result(data, GlobalSize(block));
         GlobalUnlock(block);
         return result;
       }},
      {"file",
       [&] {
         const fs::path path = root.path() / "committed.cfb";
         ComPtr<IStorage> storage;
         EXPECT_EQ(StgCreateDocfile(platform::FromFsPath(path).str().c_str(),
                                    STGM_CREATE | STGM_TRANSACTED | kReadWrite, 0, storage.Out()),
                   S_OK);
         fill(storage.get());
         EXPECT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
         return fileBytes(path);
       }},
      {"storage saved to a file",
       [&] {
         const fs::path path = root.path() / "saved.cfb";
         EXPECT_EQ(platform::ole::SaveStorageToFile(memory.get(), path), S_OK);
         return fileBytes(path);
       }},
  };
  for (const Medium& medium : media) {
    SCOPED_TRACE(medium.name);
    EXPECT_EQ(medium.commit(), expected);
  }
  platform::ole::StorageNode read;
  ASSERT_EQ(platform::ole::LoadCompoundFile(written, read), S_OK);
  for (const auto& [name, bytes] : streams) {
    ASSERT_TRUE(read.children.count(name));
    EXPECT_EQ(std::string(read.children[name].stream->begin(), read.children[name].stream->end()),
              bytes);
  }
  const auto& inner = *read.children[u"inner"].storage;
  EXPECT_EQ(std::string(inner.children.at(u"deep").stream->begin(),
                        inner.children.at(u"deep").stream->end()),
            deep);
}

}  // namespace

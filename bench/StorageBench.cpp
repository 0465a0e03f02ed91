// Archive storage throughput: messages added per second (20 KB containers, batches of 50 in one
// transaction) and GetMsgDataBin reads per second.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Common/SQL/CSQL.h"
#include "Common/SQL/StorageResults.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/GlobalMemory.h"
#include "Platform/ZipEngine/CZipArchive.h"

namespace {

// A container of about 20 KB: the message bytes do not compress.
std::vector<BYTE> Container20K() {
  // The seed is fixed, so each run stores the same 20,480 bytes and the container sizes of two
  // runs can be compared.
  std::vector<BYTE> message(20 * 1024);
  std::mt19937 random(7);
  for (BYTE& byte : message) byte = static_cast<BYTE>(random());
  CZipMemFile source(message.data(), static_cast<UINT>(message.size()), 0);
  CZipMemFile target(1024);
  CZipArchive zip;
  zip.Open(target, CZipArchive::zipCreate);
  zip.AddNewFile(source, u"00.msg", -1, 7, 65536);
  // Close comes before the bytes are taken, because a ZIP archive's central directory is written
  // at its end. The returned vector is a copy and outlives `target`.
  zip.Close();
  return std::vector<BYTE>(target.GetData(), target.GetData() + target.GetLength());
}

// A fresh private folder of its own (never a fixed name in the shared temp area).
std::filesystem::path FreshFolder() {
  // mkdtemp creates the folder and writes its real name over the six X in `pattern`, so the string
  // must be writable and is itself the result. On failure the path is empty.
  std::string pattern = (std::filesystem::temp_directory_path() / "tamber-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

void BM_AddMessagesInBatchesOf50(benchmark::State& state) {
  const auto folder = FreshFolder();
  const auto data = Container20K();
  CSQL db;
  db.OpenDB(platform::FromFsPath(folder / "1"));
  for (auto _ : state) {
    // One iteration is one whole transaction, commit included. Nothing is deleted between
    // iterations, so the archive grows while it is measured.
    db.BeginTransaction();
    for (int i = 0; i < 50; ++i) {
      if (db.AddMessage(u"Ann", u"ann@example.org", u"bob@example.org", u"Subject", u"body", 1,
                        u"\\Inbox", TAMBER_FLAG_ZIPPED, 20480, static_cast<DWORD>(data.size()),
                        data.data(), nullptr, 0) != TAMBER_SUCCESS) {
        state.SkipWithError("add failed");
      }
    }
    if (db.CommitTransaction() != TAMBER_SUCCESS) state.SkipWithError("commit failed");
  }
  // Counts messages, not transactions: 10 iterations are reported as 500 items.
  state.SetItemsProcessed(state.iterations() * 50);
  state.counters["container_bytes"] = static_cast<double>(data.size());
  db.CloseDB();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AddMessagesInBatchesOf50)->Unit(benchmark::kMillisecond);

void BM_GetMsgDataBin(benchmark::State& state) {
  const auto folder = FreshFolder();
  const auto data = Container20K();
  CSQL db;
  db.OpenDB(platform::FromFsPath(folder / "1"));
  // The 500 messages are stored before the timed loop starts, so filling the archive does not
  // count as reading.
  db.BeginTransaction();
  for (int i = 0; i < 500; ++i) {
    db.AddMessage(u"Ann", u"a", u"b", u"s", u"", 1, u"\\Inbox", TAMBER_FLAG_ZIPPED, 20480,
                  static_cast<DWORD>(data.size()), data.data(), nullptr, 0);
  }
  db.CommitTransaction();
  LONGLONG id = 0;
  for (auto _ : state) {
    HGLOBAL block = nullptr;
    // Cycles through the ids 1 to 500: `id` 0 reads message 1, 499 reads 500, and 500 starts again
    // at 1. This relies on a new archive numbering its messages from 1.
    if (db.GetMsgDataBin(id % 500 + 1, &block, nullptr) != TAMBER_SUCCESS) {
      state.SkipWithError("read failed");
      break;
    }
    // The block belongs to the caller, so it is freed in each round; the measured time includes
    // that.
    GlobalFree(block);
    ++id;
  }
  state.SetItemsProcessed(state.iterations());
  db.CloseDB();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_GetMsgDataBin);

}  // namespace

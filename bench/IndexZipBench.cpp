// Full-text index and message-container throughput: documents added per second for 100,000
// mail-sized documents, each committed on its own (as the archiving run feeds the index), search
// latency on that index, and AES-256 containers made per second for 20 KB messages. The
// environment variable TAMBER_BENCH_INDEX_DOCUMENTS sets another document count for quick runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Common/Index/CIndex.h"
#include "Platform/FastFind/FastFind.h"
#include "Platform/Win32/CString.h"
#include "Platform/ZipEngine/CZipArchive.h"
#include "Platform/ZipEngine/CZipMemFile.h"

namespace {

constexpr int kDefaultDocuments = 100000;

int Documents() {
  static const int count = [] {
    const char* text = std::getenv("TAMBER_BENCH_INDEX_DOCUMENTS");
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : kDefaultDocuments;
  }();
  return count;
}

const std::vector<std::u16string>& Words() {
  static const std::vector<std::u16string> words = [] {
    std::vector<std::u16string> list;
    std::mt19937 random(7);
    for (int i = 0; i < 5000; ++i) {
      std::u16string word;
      const int length = 3 + static_cast<int>(random() % 8);
      for (int c = 0; c < length; ++c) word.push_back(static_cast<char16_t>(u'a' + random() % 26));
      list.push_back(word);
    }
    return list;
  }();
  return words;
}

// About 2 KB of body text, as a summary of an ordinary mail.
std::u16string MailText(std::mt19937& random, int words) {
  std::u16string text;
  for (int i = 0; i < words; ++i) {
    text += Words()[random() % Words().size()];
    text += u' ';
  }
  return text;
}

std::filesystem::path IndexFolder() {
  return std::filesystem::temp_directory_path() / "tamber_bench_index";
}

// Builds the index of Documents() documents once; every benchmark below reuses it.
void BuildIndex(benchmark::State* state) {
  const auto folder = IndexFolder();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::mt19937 random(11);
  CIndex index;
  if (index.Init(folder.string().c_str(), TRUE) != 1) {
    if (state) state->SkipWithError("index could not be opened");
    return;
  }
  for (int row = 1; row <= Documents(); ++row) {
    CString dbRow;
    dbRow.Format(u"%d.%d", 1 + row / 5000, row);
    const std::u16string subject = MailText(random, 6);
    const std::u16string all = subject + MailText(random, 300);
    if (index.AddBuffer(dbRow, u"Ann Example <ann@example.org>", u"bob@example.org",
                        u"133000000000000000", subject.c_str(), all.c_str()) != 1) {
      if (state) state->SkipWithError("add failed");
      return;
    }
  }
}

void BM_IndexAddDocuments(benchmark::State& state) {
  for (auto _ : state) BuildIndex(&state);
  state.SetItemsProcessed(state.iterations() * Documents());
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(IndexFolder() / "FastFind.idx", ec);
  state.counters["index_mb"] = ec ? 0.0 : static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_IndexAddDocuments)->Unit(benchmark::kSecond)->Iterations(1);

int CountHit(int, int, int, const char16_t*, void* count) {
  ++*static_cast<int*>(count);
  return BW_FF_CALLBACK_CONTINUE;
}

void BM_IndexSearch(benchmark::State& state) {
  const auto folder = IndexFolder();
  if (!std::filesystem::exists(folder / "FastFind.idx")) BuildIndex(nullptr);
  const std::u16string query = Words()[state.range(0)] + u" " + Words()[state.range(0) + 1];
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    BW_FastFindSearch(folder.string().c_str(), query.c_str(), CountHit, &hits);
  }
  state.counters["hits"] = hits;
}
BENCHMARK(BM_IndexSearch)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_ZipAes256Containers(benchmark::State& state) {
  std::vector<BYTE> message(20 * 1024);
  std::mt19937 random(3);
  // Half text-like, half random bytes: roughly what a saved message compresses like.
  for (size_t i = 0; i < message.size(); ++i)
    message[i] = i % 2 ? static_cast<BYTE>(u'a' + random() % 26) : static_cast<BYTE>(random());
  for (auto _ : state) {
    CZipMemFile source(message.data(), static_cast<UINT>(message.size()), 0);
    CZipMemFile target(1024);
    CZipArchive zip;
    zip.Open(target, CZipArchive::zipCreate);
    zip.SetPassword(u"archive key 0123456789");
    zip.SetEncryptionMethod(CZipArchive::encWinZipAes256);
    zip.AddNewFile(source, u"0123456789ABCDEF.msg", -1, 7, 65536);
    zip.Close();
    benchmark::DoNotOptimize(target.GetLength());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ZipAes256Containers)->Unit(benchmark::kMicrosecond);

}  // namespace

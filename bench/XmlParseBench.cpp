// Parse throughput of CXMLDocument on a large settings-like document: 1,000,000 elements with an
// attribute and a text each, about 50 MB of UTF-16 text.
#include <benchmark/benchmark.h>

#include <string>

#include "Common/Xml/CXMLDocument.h"

namespace {

std::u16string MakeDocument(int elements) {
  std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Archive>\r\n";
  for (int i = 0; i < elements; ++i) {
    text += u"<Message Id=\"";
    for (char c : std::to_string(i)) text += static_cast<char16_t>(c);
    text += u"\">Subject line &amp; text</Message>\r\n";
  }
  text += u"</Archive>\r\n";
  return text;
}

void BM_ParseDocument(benchmark::State& state) {
  const std::u16string text = MakeDocument(static_cast<int>(state.range(0)));
  CXMLDocument doc;
  for (auto _ : state) {
    if (!doc.SetDocument(text)) state.SkipWithError("not well formed");
    benchmark::DoNotOptimize(doc.GetUsedCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size() * sizeof(char16_t)));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseDocument)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

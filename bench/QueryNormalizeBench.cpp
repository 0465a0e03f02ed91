// The search program's query normalisation on long queries of single-letter words and of blanks:
// its time grows with the query's length, not with its square (each blank used to move the rest
// of the query). Google Benchmark reports the fitted complexity.
#include <benchmark/benchmark.h>

#include <string>

#include "TamberSearchUtility/Search/QueryNormalizer.h"

namespace {

void NormalizeWords(benchmark::State& state) {
  std::u16string typed;
  for (int i = 0; i < state.range(0); ++i) typed += u"a ";
  const CString query(typed);
  for (auto _ : state) benchmark::DoNotOptimize(NormalizeQuery(query));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(NormalizeWords)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

void NormalizeBlanks(benchmark::State& state) {
  const CString query(u"a" + std::u16string(static_cast<size_t>(state.range(0)), u' ') + u"b");
  for (auto _ : state) benchmark::DoNotOptimize(NormalizeQuery(query));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(NormalizeBlanks)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity();

}  // namespace

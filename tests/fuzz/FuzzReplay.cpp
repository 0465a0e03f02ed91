// Replays the fuzzers' seed corpus and every saved finding through the fuzz entry point, under the
// sanitizers of the test build: an input that once crashed or leaked must keep passing. The
// entry point comes from the fuzzer source linked beside this file; FUZZ_INPUT_EXTENSION says
// which files of the corpus and findings folders are its inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// libgsf leaks the directory entry it refuses when a damaged compound file reaches one entry twice
// (tests/fuzz/findings/libgsf-dirent-leak.msg): the leak is inside that library, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libgsf-1.so\n"; }
// glib is built without frame pointers: the fast unwinder would stop at its allocator, and the
// suppression above would never see the libgsf frame below it.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Inputs() {
  std::vector<fs::path> inputs;
  for (const char* folder : {FUZZ_CORPUS_DIR, FUZZ_FINDINGS_DIR}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file() && entry.path().extension() == FUZZ_INPUT_EXTENSION)
        inputs.push_back(entry.path());
    }
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

class FuzzReplay : public ::testing::TestWithParam<fs::path> {};

TEST_P(FuzzReplay, InputIsReadWithoutFault) {
  std::ifstream in(GetParam(), std::ios::binary);
  ASSERT_TRUE(in) << GetParam();
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size()),
            0);
}

std::string CaseName(const ::testing::TestParamInfo<fs::path>& info) {
  std::string name = info.param.parent_path().filename().string() + "_" +
                     info.param.stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(SavedInputs, FuzzReplay, ::testing::ValuesIn(Inputs()), CaseName);

}  // namespace

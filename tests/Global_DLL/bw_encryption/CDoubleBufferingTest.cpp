/*
 * Checks that CDoubleBuffering hands out an open stream in portions of the length asked for, loses
 * nothing where its buffer halves meet, and refuses bad sizes with exact messages. The fixture
 * writes a patterned file, keeps the same bytes as the expected result and supplies the 1024-byte
 * buffer that the reader works in. A helper then drains the reader until a portion comes back
 * short, so content and portion lengths can be compared apart.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Global_DLL/bw_encryption/src/CDoubleBuffering.h"
#include "tests/Global_DLL/bw_encryption/TestBytes.h"
#include "tests/Support/TestRoot.h"

namespace bw {
namespace {

class CDoubleBufferingTest : public ::testing::Test {
 protected:
  // Also replaces m_data, so a later comparison refers to the file opened last.
  std::ifstream Open(std::size_t size) {
    const auto path = m_root.path() / "input";
    m_data = test::Pattern(size);
    test::WriteFile(path, m_data);
    return std::ifstream(path, std::ios::binary);
  }
  // Every portion handed out, concatenated, and the portion lengths.
  std::vector<char> Drain(CDoubleBuffering& reader, int length, std::vector<int>& counts) {
    std::vector<char> all;
    // Bounds the length a test may pass to 512, which is also half of the 1024-byte buffer.
    char portion[512];
    int n;
    // Only a short portion ends the loop. A file of 384 bytes read by 384 therefore gives 384 and
    // 0, while 1000 bytes end with 232 and no extra zero.
    do {
      n = reader.GetData(portion, length);
      counts.push_back(n);
      all.insert(all.end(), portion, portion + n);
    } while (n == length);
    return all;
  }

  tamber::test::TestRoot m_root;
  std::vector<char> m_data;
  char m_buffer[1024];
};

TEST_F(CDoubleBufferingTest, HandsOutTheStreamInPortionsThenZero) {
  const struct {
    std::size_t size;
    int length;
    std::vector<int> counts;
  } cases[] = {
      {0, 384, {0}},
      {384, 384, {384, 0}},
      {1000, 384, {384, 384, 232}},
      {3000, 500, {500, 500, 500, 500, 500, 500, 0}},
      {1030, 7, {}},  // many portions across both halves; checked by content
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::ifstream in = Open(c.size);
    CDoubleBuffering reader(in, m_buffer, sizeof m_buffer, 384);
    std::vector<int> counts;
    EXPECT_EQ(Drain(reader, c.length, counts), m_data);
    // An empty list means the counts are not compared. For 1030 bytes by 7 it would hold 147
    // sevens and a 1.
    if (!c.counts.empty()) {
      EXPECT_EQ(counts, c.counts);
    }
    char portion[8];
    EXPECT_EQ(reader.GetData(portion, 8), 0);  // and stays at the end
  }
}

TEST_F(CDoubleBufferingTest, RefusesBadConstructionAndLengths) {
  std::ifstream in = Open(10);
  std::ifstream closed;
  // Catches std::runtime_error only; another exception type escapes and fails the test.
  auto message = [](auto call) -> std::string {
    try {
      call();
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "(nothing thrown)";
  };
  EXPECT_EQ(message([&] { CDoubleBuffering(in, m_buffer, 1023, 384); }),
            "CDoubleBuffering: m_iSize should be Even Number!");
  EXPECT_EQ(message([&] { CDoubleBuffering(closed, m_buffer, 1024, 384); }),
            "CDoubleBuffering: Referenced File not Opened or in Bad State!");
  EXPECT_EQ(message([&] { CDoubleBuffering(in, m_buffer, 1024, 0); }),
            "CDoubleBuffering: Illegal Construction Data!");
  // The limit is half the buffer: 1024 / 2 = 512, so 513 is one too many, here and in GetData
  // below.
  EXPECT_EQ(message([&] { CDoubleBuffering(in, m_buffer, 1024, 513); }),
            "CDoubleBuffering: Illegal Construction Data!");
  CDoubleBuffering reader(in, m_buffer, 1024, 384);
  char portion[600];
  EXPECT_EQ(message([&] { reader.GetData(portion, 513); }),
            "CDoubleBuffering::GetData(): Illegal iDataLen!");
  EXPECT_EQ(message([&] { reader.GetData(portion, 0); }),
            "CDoubleBuffering::GetData(): Illegal iDataLen!");
}

}  // namespace
}  // namespace bw

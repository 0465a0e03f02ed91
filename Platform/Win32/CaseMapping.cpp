#include "Platform/Win32/CaseMapping.h"

namespace platform {
namespace {

// Blocks where upper and lower case alternate: the even code is upper case (or the odd one when
// upperIsOdd).
struct AlternatingBlock {
  char16_t first;
  char16_t last;
  bool upperIsOdd;
};

constexpr AlternatingBlock kAlternating[] = {
    {0x0100, 0x012F, false}, {0x0132, 0x0137, false}, {0x0139, 0x0148, true},
    {0x014A, 0x0177, false}, {0x0179, 0x017E, true},  {0x0460, 0x0481, false},
    {0x048A, 0x04BF, false}, {0x04C1, 0x04CE, true},  {0x04D0, 0x052F, false},
    {0x1E00, 0x1E95, false}, {0x1EA0, 0x1EFF, false},
};

// Blocks where a lower-case run sits at a fixed distance from its upper-case run.
struct OffsetBlock {
  char16_t upperFirst;
  char16_t upperLast;
  int offset;  // lower = upper + offset
};

constexpr OffsetBlock kOffset[] = {
    {u'A', u'Z', 32},     {0x00C0, 0x00D6, 32}, {0x00D8, 0x00DE, 32},
    {0x0391, 0x03A1, 32}, {0x03A3, 0x03AB, 32}, {0x0388, 0x038A, 37},
    {0x038E, 0x038F, 63}, {0x0410, 0x042F, 32}, {0x0400, 0x040F, 80},
};

// Single pairs that fit no block.
struct Pair {
  char16_t upper;
  char16_t lower;
};

constexpr Pair kPairs[] = {
    {0x0178, 0x00FF},
    {0x0386, 0x03AC},
    {0x038C, 0x03CC},
    {0x04C0, 0x04CF},
};

}  // namespace

char16_t ToUpper16(char16_t ch) {
  if (ch < 0x80) return (ch >= u'a' && ch <= u'z') ? static_cast<char16_t>(ch - 32) : ch;
  if (ch == 0x03C2) return 0x03A3;  // final sigma
  if (ch == 0x0131) return u'I';    // dotless i
  if (ch == 0x017F) return u'S';    // long s
  for (const auto& b : kOffset) {
    int upper = ch - b.offset;
    if (upper >= b.upperFirst && upper <= b.upperLast) return static_cast<char16_t>(upper);
  }
  for (const auto& p : kPairs) {
    if (p.lower == ch) return p.upper;
  }
  for (const auto& b : kAlternating) {
    if (ch >= b.first && ch <= b.last) {
      bool odd = (ch & 1) != 0;
      bool isUpper = odd == b.upperIsOdd;
      return isUpper ? ch : static_cast<char16_t>(ch - 1);
    }
  }
  return ch;
}

char16_t ToLower16(char16_t ch) {
  if (ch < 0x80) return (ch >= u'A' && ch <= u'Z') ? static_cast<char16_t>(ch + 32) : ch;
  if (ch == 0x0130) return u'i';  // capital I with dot
  for (const auto& b : kOffset) {
    if (ch >= b.upperFirst && ch <= b.upperLast) return static_cast<char16_t>(ch + b.offset);
  }
  for (const auto& p : kPairs) {
    if (p.upper == ch) return p.lower;
  }
  for (const auto& b : kAlternating) {
    if (ch >= b.first && ch <= b.last) {
      bool odd = (ch & 1) != 0;
      bool isUpper = odd == b.upperIsOdd;
      return isUpper ? static_cast<char16_t>(ch + 1) : ch;
    }
  }
  return ch;
}

}  // namespace platform

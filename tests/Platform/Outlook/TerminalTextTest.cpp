// Text from mail and file names printed on a terminal: control characters and bytes that are not
// UTF-8 come out as visible escapes, everything else unchanged.
#include <gtest/gtest.h>

#include "Platform/Outlook/TerminalText.h"

namespace platform::outlook {
namespace {

TEST(TerminalTextTest, EscapesControlsAndBadBytesAndKeepsTheRest) {
  struct Case {
    std::string in, shown;
  };
  const Case cases[] = {
      {"Quarterly report", "Quarterly report"},
      {"Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac \xf0\x9f\x93\xa7",
       "Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac \xf0\x9f\x93\xa7"},
      {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
      {"\x1b[31mred\x1b[0m", "\\x1B[31mred\\x1B[0m"},
      {std::string("nul\0in", 6), "nul\\x00in"},
      {"bell\x07 del\x7f", "bell\\x07 del\\x7F"},
      {"csi \xc2\x9b"
       "2J",
       "csi \\u009B2J"},                                        // C1 control, as UTF-8
      {"bad \xff\xfe end", "bad \\xFF\\xFE end"},               // not UTF-8
      {"cut \xe2\x82", "cut \\xE2\\x82"},                       // truncated sequence
      {"overlong \xc0\xaf", "overlong \\xC0\\xAF"},             // overlong '/'
      {"surrogate \xed\xa0\x80", "surrogate \\xED\\xA0\\x80"},  // encoded surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalText(c.in), c.shown) << c.in;
  EXPECT_EQ(TerminalText(u"subject \x1b[2J\x85"), "subject \\x1B[2J\\u0085");
}

}  // namespace
}  // namespace platform::outlook

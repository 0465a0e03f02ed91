// Over-long header fields are cut at their documented limit before a message is parsed: what is
// kept of each field, that folded lines and line ends keep the header whole, that the body and the
// fields after a cut one come through unchanged, and what the mapped message then holds.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Mapi/HeaderFieldCutter.h"
#include "Platform/Mapi/InternetMessageMapper.h"
#include "Platform/Mapi/InternetMessageParser.h"
#include "Platform/Mapi/InternetMessageTags.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::mapi {
namespace {

std::string Cut(std::string bytes, std::size_t limit) {
  bytes.resize(CutLongHeaderFields(bytes.data(), bytes.size(), limit));
  return bytes;
}

TEST(HeaderFieldCutterTest, CutsEachFieldAtTheLimitAndLeavesTheRestAsItIs) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const std::string body = "\nSubject: in the body stays\nxxxxxxxxxxxxxxxxxxxx\n";
  const Case cases[] = {
      {"fields within the limit", "A: 1234567\nB: 2\n" + body, "A: 1234567\nB: 2\n" + body},
      {"a field one byte over", "A: 12345678\nB: 2\n" + body, "A: 1234567\nB: 2\n" + body},
      {"CR LF line ends", "A: 12345678901\r\nB: 2\r\n\r\nbody", "A: 1234567\r\nB: 2\r\n\r\nbody"},
      {"a folded field: its folded lines count, what is over goes",
       "A: 123\n 4567\n 89\n\tab\nB: 2\n" + body, "A: 123\n 456\nB: 2\n" + body},
      {"a folded field full at a line end: the next folded line goes whole",
       "A: 123\n 456\n 89\nB: 2\n" + body, "A: 123\n 456\nB: 2\n" + body},
      {"a header without a body", "A: 123456789012", "A: 1234567"},
      {"no header at all", "\nbody line longer than the limit",
       "\nbody line longer than the limit"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cut(c.in, 10), c.out) << c.what;
}

// A Subject of a megabyte: the stored subject is its first kMaxHeaderFieldBytes bytes (less the
// field's name), the fields after it and the body are whole.
TEST(HeaderFieldCutterTest, ALongSubjectIsStoredCutAndTheMessageWhole) {
  std::string subject;
  while (subject.size() < 1024 * 1024) subject += "lorem ipsum dolor sit amet ";
  const std::string eml = "From: a@example.com\nSubject: " + subject +
                          "\nMessage-ID: <after@x>\nX-Long: " + subject + "\n\nthe body\n";
  std::string reason;
  auto message = ParseInternetMessage(eml, reason);
  ASSERT_TRUE(message) << reason;
  MessageData data;
  MapInternetMessage(message.get(), InternetDelivery{}, data);
  const std::u16string stored = UnicodeOf(data.props.at(PROP_ID(PR_SUBJECT_W)));
  EXPECT_LE(stored.size(), kMaxHeaderFieldBytes - std::string("Subject: ").size());
  EXPECT_GE(stored.size(), kMaxHeaderFieldBytes - std::string("Subject: ").size() - 1);
  EXPECT_EQ(Utf16ToUtf8(stored), subject.substr(0, stored.size()));
  EXPECT_EQ(UnicodeOf(data.props.at(PROP_ID(PR_INTERNET_MESSAGE_ID_W))), u"<after@x>");
  EXPECT_EQ(UnicodeOf(data.props.at(PROP_ID(PR_BODY_W))), u"the body\r\n");
  EXPECT_LE(UnicodeOf(data.props.at(PROP_ID(PR_TRANSPORT_MESSAGE_HEADERS_W))).size(),
            3 * kMaxHeaderFieldBytes);
}

}  // namespace
}  // namespace platform::mapi

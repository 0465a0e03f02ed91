// The capture helpers on their own: the search text of a message, HTML to text, and the message
// saved as a compound file in memory and in a file.
#include "tests/TamberAddIn/CaptureFixture.h"

namespace capturetest {
namespace {

// The texts are in the argument order of FillMailInfoText. Null and empty differ: a null text adds
// nothing, not even a space, while an empty one still takes its place in the join, so "S", null,
// "" gives "S " with a trailing space.
struct SearchTextCase {
  const char16_t* texts[7];
  const char16_t* expected;
};

TEST(CaptureHelpersTest, SearchTextJoinsTheTextsAndAddsTheAddressParts) {
  // An address with an @ and a dot is followed by its pieces: before the @, between the two, after
  // the dot, then the first two joined by the @ and the last two by the dot. For x.y@z the dot
  // comes first, so the middle piece is empty: "x.y", "", "y@z" leave two spaces in a row, then
  // come "x.y@" and ".y@z". Without a dot, as in at@nodot, nothing is added.
  const SearchTextCase cases[] = {
      {{u"Subject", u"Body", u"a@b.c", nullptr, nullptr, u"Jane", u"jane@example.org"},
       u"Subject Body a@b.c a b c a@b b.c Jane jane@example.org jane example org jane@example "
       u"example.org"},
      {{nullptr, nullptr, u"To", nullptr, nullptr, nullptr, nullptr}, u"To"},
      {{u"", u"Hello", nullptr, nullptr, nullptr, nullptr, nullptr}, u" Hello"},
      {{u"S", nullptr, u"", nullptr, nullptr, nullptr, nullptr}, u"S "},
      {{nullptr, nullptr, nullptr, u"Jane Doe", nullptr, nullptr, nullptr}, u"Jane Doe"},
      {{nullptr, nullptr, nullptr, nullptr, u"at@nodot", nullptr, nullptr}, u"at@nodot"},
      {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, u"x.y@z"},
       u"x.y@z x.y  y@z x.y@ .y@z"},
      // The body is no address: it adds only itself.
      {{u"S", u"mail me at a@b.c", nullptr, nullptr, nullptr, nullptr, nullptr},
       u"S mail me at a@b.c"},
      {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, u""},
  };
  for (const SearchTextCase& c : cases) {
    const CString text = FillMailInfoText(c.texts[0], c.texts[1], c.texts[2], c.texts[3],
                                          c.texts[4], c.texts[5], c.texts[6]);
    EXPECT_EQ(std::u16string(text.GetString()), c.expected);
  }
}

TEST(CaptureHelpersTest, HtmlBecomesTheBodysInnerText) {
  tamber::test::TestRoot root;
  ComPtr<CConnect> connect(new CConnect());
  // Title and script contents must not reach the text, entities are decoded, and the break between
  // two paragraphs becomes two CR LF pairs.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"", u""},
      {u"<html><head><title>t</title></head></html>", u""},
      {u"<p>One</p><p>Two</p>", u"One\r\n\r\nTwo"},
      {u"<script>alert(1)</script>Text &amp; more", u"Text & more"},
      {u"no markup at all", u"no markup at all"},
  };
  for (const auto& [html, text] : cases) {
    EXPECT_EQ(std::u16string(CConnect::ParseHTML(html).GetString()), text);
  }
}

using SaveToMsgTest = CaptureFixture;

TEST_F(SaveToMsgTest, MemoryAndFileSavesGiveTheSameMessageWithoutTheStamps) {
  // The source already carries both stamps and both body forms, so their absence from the copies
  // below shows that the save dropped them.
  const GUID id = Generate({{PR_SUBJECT_W, u"Saved"},
                            {PR_BODY_W, u"text"},
                            {connect->m_ulPropGuidTag, u"EARLIER"},
                            {connect->m_ulPropInfoTag, u"1|2"}},
                           {{PR_HTML, "<p>text</p>"}}, {}, {{u"a.txt", u"", u"", 100}});
  ComPtr<IMessage> message = OpenMessage(id);
  // The block starts with zero bytes; its size is read from the same handle after the save.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0);
  ASSERT_EQ(connect->SaveToMSG(message.get(), block), S_OK);
  std::vector<BYTE> bytes(GlobalSize(block));
  std::memcpy(bytes.data(), GlobalLock(block), bytes.size());
  GlobalUnlock(block);
  GlobalFree(block);
  const fs::path file = root.path() / "saved.msg";
  ASSERT_EQ(connect->SaveToMSG(message.get(), platform::FromFsPath(file)), S_OK);
  // The mask leaves the nine permission bits, which must be exactly 0600: any right for group or
  // others fails.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  MessageData fromMemory, fromFile;
  NamedPropertyMap memoryNames, fileNames;
  ReadCopy(root.path() / "memory.msg", bytes, fromMemory, memoryNames);
  ASSERT_EQ(ReadMessageFile(file, fromFile, fileNames), S_OK);
  EXPECT_EQ(fromMemory.props.size(), fromFile.props.size());
  EXPECT_EQ(fromMemory.attachments.size(), 1u);
  EXPECT_EQ(fromFile.attachments.size(), 1u);
  for (const MessageData* copy : {&fromMemory, &fromFile}) {
    EXPECT_EQ(copy->props.count(PROP_ID(PR_BODY_W)), 0u);  // the HTML body carries the text
    EXPECT_EQ(copy->props.count(PROP_ID(PR_HTML)), 1u);
  }
  for (const NamedPropertyMap* names : {&memoryNames, &fileNames}) {
    for (const char16_t* stamp : {u"TamberPropGuid", u"TamberPropInfo"}) {
      // Ids of named properties can differ from file to file, so each stamp is looked up by set
      // and name in the map of its own copy.
      PropertyName name{kTamberPropSet, MNID_STRING, 0, stamp};
      auto found = names->Find(name);
      const MessageData& copy = names == &memoryNames ? fromMemory : fromFile;
      // A name may stay in the map as long as no property in that copy uses its id.
      EXPECT_TRUE(!found || !copy.props.count(*found));
    }
  }
}

}  // namespace
}  // namespace capturetest

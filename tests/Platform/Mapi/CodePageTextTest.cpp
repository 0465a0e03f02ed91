// 8-bit text in its code page: which code page a message's strings are in, and their conversion
// to and from UTF-16 (the byte sequences are what Windows writes for these texts).
#include <gtest/gtest.h>

#include "Platform/Mapi/CodePageText.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/MessageCodePage.h"
#include "Platform/Mapi/MsgSession.h"
#include "Platform/Mapi/PropertyValue.h"
#include "Platform/Ole/Storage.h"

namespace platform::mapi {
namespace {

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A code page of 0 leaves its property out of the map, so the lookup sees it as absent and not as
// a stored zero.
PropertyMap PropsWith(UINT messageCodePage, UINT internetCodePage) {
  PropertyMap props;
  if (messageCodePage) {
    props[PROP_ID(PR_MESSAGE_CODEPAGE)] =
        MakeLong(PR_MESSAGE_CODEPAGE, static_cast<LONG>(messageCodePage));
  }
  if (internetCodePage) {
    props[PROP_ID(PR_INTERNET_CPID)] =
        MakeLong(PR_INTERNET_CPID, static_cast<LONG>(internetCodePage));
  }
  return props;
}

// Each row gives the two properties and the inherited code page, with 0 for none. An internet code
// page is mapped to the Windows one for the same script, so 20866 gives 1251 even though 1252 is
// inherited. A value that cannot serve is passed over: 65001 yields to the inherited 1251, and
// 4242 yields to 50220, which gives 932.
TEST(MessageCodePage, OwnCodePageThenInternetThenParentThenWindows1252) {
  struct Case {
    const char* what;
    UINT messageCodePage, internetCodePage, inherited, expected;
  };
  const Case cases[] = {
      {"own code page", 932, 0, 0, 932},
      {"own beats internet", 1251, 50220, 0, 1251},
      {"ISO-2022-JP is stored as Shift_JIS", 0, 50220, 0, 932},
      {"ISO-2022-JP with half-width kana", 0, 50221, 0, 932},
      {"EUC-JP", 0, 51932, 0, 932},
      {"US-ASCII", 0, 20127, 0, 1252},
      {"Latin-1", 0, 28591, 0, 1252},
      {"KOI8-R", 0, 20866, 1252, 1251},
      {"GB2312 as EUC-CN", 0, 51936, 0, 936},
      {"a Windows code page as internet code page", 0, 936, 0, 936},
      {"UTF-8 says nothing about 8-bit text", 0, 65001, 1251, 1251},
      {"UTF-16 is no 8-bit code page", 1200, 0, 0, 1252},
      {"unknown own code page falls to internet", 4242, 50220, 0, 932},
      {"nothing: the parent's", 0, 0, 936, 936},
      {"nothing at all", 0, 0, 0, 1252},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CodePageOf(PropsWith(c.messageCodePage, c.internetCodePage), c.inherited), c.expected)
        << c.what;
  }
}

// The views are built from plain literals, so their length ends at the first zero byte; a text
// whose encoding contains one would be cut short here.
struct TextCase {
  UINT codePage;
  std::string_view bytes;
  std::u16string_view text;
};

// Later tests take entries 0 (Japanese, 932) and 1 (Cyrillic, 1251) by position, so new texts
// belong at the end.
const TextCase kTexts[] = {
    {932,
     "\x93\xfa\x96\x7b\x8c\xea\x20\x4e\x6f\x6e\x20\x55\x6e\x69\x63\x6f\x64\x65\x20\x83\x5e\x83\x43"
     "\x83\x67\x83\x8b",
     u"日本語 Non Unicode タイトル"},
    {1251, "\xcf\xf0\xe8\xe2\xe5\xf2\x2c\x20\xec\xe8\xf0", u"Привет, мир"},
    {1252, "\x43\x61\x66\xe9\x20\x96\x20\x35\x20\x80", u"Café – 5 €"},
    {936, "\xd6\xd0\xce\xc4\xb1\xea\xcc\xe2", u"中文标题"},
    {65001, "\xe6\x97\xa5\xe6\x9c\xac", u"日本"},
    // ISO-2022-JP: escape to JIS X 0208, two characters, escape back to ASCII.
    {50220, "\x1b\x24\x42\x46\x7c\x4b\x5c\x1b\x28\x42", u"日本"},
};

// Each entry is checked in both directions, so the table can only hold texts whose bytes come back
// exactly, including the escape sequences of 50220.
TEST(CodePageText, DecodesAndEncodesEachCodePage) {
  for (const auto& c : kTexts) {
    EXPECT_EQ(DecodeCodePage(BytesOf(c.bytes), c.codePage), c.text) << c.codePage;
    EXPECT_EQ(EncodeCodePage(c.text, c.codePage), c.bytes) << c.codePage;
  }
}

// What cannot be converted leaves a visible mark and does not stop the rest: U+FFFD when decoding,
// a question mark when encoding.
TEST(CodePageText, UndefinedBytesAndMissingCharactersAreMarked) {
  struct Case {
    const char* what;
    UINT codePage;
    std::string_view bytes;
    std::u16string_view text;
  };
  // Decoding: a byte the code page lacks, and a lead byte cut off at the end.
  const Case decoded[] = {
      {"undefined in 932", 932, "a\xa0z", u"a\uFFFDz"},
      {"cut lead byte", 932, "a\x93", u"a\uFFFD"},
      {"Windows-1252's holes are C1 controls", 1252, "\x81", u"\u0081"},
  };
  // In 932 the bytes 61 A0 7A give "a", U+FFFD, "z": only the bad byte is replaced. A lone 93 at
  // the end, which needs a second byte, also gives a single U+FFFD.
  for (const auto& c : decoded)
    EXPECT_EQ(DecodeCodePage(BytesOf(c.bytes), c.codePage), c.text) << c.what;
  // Encoding: characters outside the code page, a surrogate pair counting as one.
  const Case encoded[] = {
      {"Cyrillic in 932 stays Cyrillic", 932, "\x84\x40", u"А"},
      {"Japanese in 1251", 1251, "a?z", u"a日z"},
      {"a character beyond the BMP", 936, "a?z", u"a\U0001F600z"},
      {"ISO-2022-JP ends in ASCII after a gap", 50220, "\x1b\x24\x42\x46\x7c\x1b\x28\x42?",
       u"日\U0001F600"},
  };
  // U+1F600 takes two UTF-16 units but must give one question mark, not two. In 50220 the escape
  // back to ASCII has to come before that mark, or a reader would take 3F as half of a two-byte
  // character.
  for (const auto& c : encoded) EXPECT_EQ(EncodeCodePage(c.text, c.codePage), c.bytes) << c.what;
}

TEST(CodePageText, UnknownCodePagesAreWindows1252) {
  EXPECT_FALSE(IsKnownCodePage(4242));
  EXPECT_TRUE(IsKnownCodePage(932));
  // Byte 80 tells Windows-1252 from Latin-1: it is the euro sign in the first and a control
  // character in the second.
  EXPECT_EQ(DecodeCodePage(BytesOf("\x80"), 4242), u"€");
  EXPECT_EQ(EncodeCodePage(u"€", 4242), "\x80");
}

// A string value carries its code page with it, and the conversions take no code page argument, so
// the result depends on that mark alone.
TEST(PropertyValueCodePage, StringsConvertInTheCodePageTheyCarry) {
  PropertyValue subject{PROP_TAG(PT_STRING8, 0x0037), BytesOf(kTexts[0].bytes), {}};
  // No code page has been set yet, so the Shift_JIS bytes are read one by one as Windows-1252,
  // which gives this garbled text.
  EXPECT_EQ(UnicodeOf(subject), u"“ú–{Œê Non Unicode ƒ^ƒCƒgƒ‹") << "unmarked text is Windows-1252";
  subject.codePage = 932;
  EXPECT_EQ(UnicodeOf(subject), kTexts[0].text);
  auto unicode = ConvertValue(subject, PT_UNICODE);
  ASSERT_TRUE(unicode);
  EXPECT_EQ(UnicodeOf(*unicode), kTexts[0].text);
  // The bytes can only match again if the Unicode value kept the 932 mark from the value it was
  // made from.
  auto back = ConvertValue(*unicode, PT_STRING8);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->bytes, subject.bytes) << "the way back uses the same code page";

  // A multi-valued string keeps its texts in the items and leaves its own bytes empty; the one
  // code page on the value applies to its items.
  PropertyValue keywords{PROP_TAG(PT_MV_STRING8, 0x8000), {}, {BytesOf(kTexts[1].bytes)}};
  keywords.codePage = 1251;
  auto items = ConvertValue(keywords, PT_MV_UNICODE);
  ASSERT_TRUE(items);
  ASSERT_EQ(items->items.size(), 1u);
  // An item is bare bytes without a type, so it is wrapped in a Unicode property to be read as
  // text.
  EXPECT_EQ(UnicodeOf(PropertyValue{PR_SUBJECT_W, items->items[0], {}}), kTexts[1].text);
}

// Builds a tree in which some nodes name a code page and others do not, then checks that one call
// marks the strings at every level. A node without its own takes that of its nearest parent, which
// for an embedded message is the attachment holding it.
TEST(MessageCodePage, RecipientsAttachmentsAndEmbeddedMessagesFollowTheirParents) {
  MessageData message;
  message.props = PropsWith(932, 0);
  message.recipients.push_back(RecipientData{0, PropsWith(0, 0)});
  AttachmentData own;
  own.props = PropsWith(1251, 0);
  own.embedded = std::make_unique<MessageData>();
  own.embedded->props = PropsWith(0, 0);
  own.embedded->recipients.push_back(RecipientData{0, PropsWith(0, 0)});
  AttachmentData inherited;
  inherited.embedded = std::make_unique<MessageData>();
  // 51936 is an internet code page and maps to 936, which must win over the 932 that reaches this
  // message through its attachment.
  inherited.embedded->props = PropsWith(0, 51936);
  message.attachments.push_back(std::move(own));
  message.attachments.push_back(std::move(inherited));
  // Every map holds a value to carry the mark.
  auto addName = [](PropertyMap& props) {
    props[0x3001] = PropertyValue{PROP_TAG(PT_STRING8, 0x3001), BytesOf("x"), {}};
  };
  addName(message.props);
  addName(message.recipients[0].props);
  for (auto& attachment : message.attachments) {
    addName(attachment.props);
    addName(attachment.embedded->props);
    for (auto& recipient : attachment.embedded->recipients) addName(recipient.props);
  }

  // The 0 says that the top message has no parent to inherit from.
  StampCodePages(message, 0);
  EXPECT_EQ(message.props[0x3001].codePage, 932u);
  EXPECT_EQ(message.recipients[0].props[0x3001].codePage, 932u);
  EXPECT_EQ(message.attachments[0].props[0x3001].codePage, 1251u);
  // Comes from the attachment's 1251, not from the outer message's 932; the embedded message's
  // recipient then follows it one level further down.
  EXPECT_EQ(message.attachments[0].embedded->props[0x3001].codePage, 1251u);
  EXPECT_EQ(message.attachments[0].embedded->recipients[0].props[0x3001].codePage, 1251u);
  EXPECT_EQ(message.attachments[1].props[0x3001].codePage, 932u);
  EXPECT_EQ(message.attachments[1].embedded->props[0x3001].codePage, 936u);
}

// Asks the object for the Unicode form of the tag, so the object does the conversion. The text is
// copied before its buffer is freed, and a failed read gives "(none)", which shows up in the
// comparison.
std::u16string UnicodeProp(IMAPIProp* object, ULONG tag) {
  LPSPropValue value = nullptr;
  if (FAILED(HrGetOneProp(object, CHANGE_PROP_TYPE(tag, PT_UNICODE), &value))) return u"(none)";
  std::u16string text = value->Value.lpszW;
  MAPIFreeBuffer(value);
  return text;
}

// 8-bit values set on a message being written: they mean the code page the message names, also
// when the code page is set after them, and its attachments' and recipients' follow it.
TEST(MessageCodePage, ValuesSetOnAMessageFollowItsCodePage) {
  ComPtr<IMessage> message;
  ASSERT_EQ(OpenIMsgOnIStg(nullptr, MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer,
                           MAPIGetDefaultMalloc(), nullptr, ole::MakeMemoryStorage().get(), nullptr,
                           0, 0, message.Out()),
            S_OK);
  // lpszA needs a writable, zero-terminated buffer, which the constant view does not offer. The
  // string has to live as long as the property values that point into it.
  std::string japanese(kTexts[0].bytes);
  SPropValue subject{};
  subject.ulPropTag = PROP_TAG(PT_STRING8, 0x0037);
  subject.Value.lpszA = japanese.data();
  ASSERT_EQ(message->SetProps(1, &subject, nullptr), S_OK);
  EXPECT_EQ(UnicodeProp(message.get(), subject.ulPropTag), u"“ú–{Œê Non Unicode ƒ^ƒCƒgƒ‹");
  SPropValue codePage{};
  codePage.ulPropTag = PR_MESSAGE_CODEPAGE;
  codePage.Value.l = 932;
  ASSERT_EQ(message->SetProps(1, &codePage, nullptr), S_OK);
  // The subject was not set again: the same bytes now read as Japanese because the message has
  // since named 932.
  EXPECT_EQ(UnicodeProp(message.get(), subject.ulPropTag), kTexts[0].text);

  SPropValue name{};
  name.ulPropTag = PROP_TAG(PT_STRING8, 0x3001);
  name.Value.lpszA = japanese.data();
  ADRLIST list{1, {{0, 1, &name}}};
  ASSERT_EQ(message->ModifyRecipients(MODRECIP_ADD, &list), S_OK);
  ComPtr<IMAPITable> recipients;
  ASSERT_EQ(message->GetRecipientTable(0, recipients.Out()), S_OK);
  // The name was set as 8-bit text but the column asks for Unicode, so the table has to convert it
  // in the message's code page.
  SPropTagArray columns{1, {PR_DISPLAY_NAME_W}};
  ASSERT_EQ(recipients->SetColumns(&columns, 0), S_OK);
  LPSRowSet rows = nullptr;
  ASSERT_EQ(recipients->QueryRows(1, 0, &rows), S_OK);
  ASSERT_EQ(rows->cRows, 1u);
  // Copied out first, because FreeProws releases the memory the string lies in.
  std::u16string recipientName = rows->aRow[0].lpProps[0].Value.lpszW;
  FreeProws(rows);
  EXPECT_EQ(recipientName, kTexts[0].text);

  ComPtr<IAttach> attachment;
  ULONG number = 0;
  ASSERT_EQ(message->CreateAttach(nullptr, 0, &number, attachment.Out()), S_OK);
  // Reuses the same Japanese bytes under another tag. The attachment names no code page and has
  // not been saved, yet must already read them as 932.
  name.ulPropTag = PROP_TAG(PT_STRING8, 0x3707);
  ASSERT_EQ(attachment->SetProps(1, &name, nullptr), S_OK);
  EXPECT_EQ(UnicodeProp(attachment.get(), name.ulPropTag), kTexts[0].text);
  ComPtr<IUnknown> embeddedUnknown;
  ASSERT_EQ(attachment->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0,
                                     MAPI_CREATE | MAPI_MODIFY, embeddedUnknown.Out()),
            S_OK);
  // The cast holds because IID_IMessage was the interface asked for. It takes no reference of its
  // own, so embeddedUnknown must outlive this pointer.
  auto* embedded = static_cast<IMessage*>(embeddedUnknown.get());
  ASSERT_EQ(embedded->SetProps(1, &subject, nullptr), S_OK);
  EXPECT_EQ(UnicodeProp(embedded, subject.ulPropTag), kTexts[0].text);
  // Set on the embedded message only. Its subject bytes stay the same but are now read as 1251, so
  // the Japanese text must no longer come out.
  codePage.Value.l = 1251;
  ASSERT_EQ(embedded->SetProps(1, &codePage, nullptr), S_OK);
  EXPECT_NE(UnicodeProp(embedded, subject.ulPropTag), kTexts[0].text) << "its own code page now";
}

}  // namespace
}  // namespace platform::mapi

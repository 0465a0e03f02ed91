// Hand-made Internet messages, each showing one shape of real mail or one kind of damage, are
// parsed, mapped, saved through the store and read back with the properties a mail client would
// have stored; the saved .msg files open in msgconvert (libemail-outlook-message-perl), whose
// MIME output, parsed again, carries the same subject, addresses and attachment names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "Platform/Mapi/InternetMessageMapper.h"
#include "Platform/Mapi/InternetMessageParser.h"
#include "Platform/Mapi/InternetMessageTags.h"
#include "Platform/Mapi/MailStore.h"
#include "Platform/Mapi/MimeCharset.h"
#include "Platform/Mapi/StoreEntryId.h"
#include "Platform/Win32/TextConversion.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/TestRoot.h"

namespace platform::mapi {
namespace {
namespace fs = std::filesystem;

std::u16string Text(const PropertyMap& props, ULONG tag) {
  auto found = props.find(PROP_ID(tag));
  return found == props.end() ? u"<none>" : UnicodeOf(found->second);
}
bool Has(const PropertyMap& props, ULONG tag) { return props.count(PROP_ID(tag)) > 0; }
// -999 stands for a missing property; no expectation here uses that number, so absence cannot pass
// for an expected value such as a code page or an importance.
LONG Long(const PropertyMap& props, ULONG tag) {
  auto found = props.find(PROP_ID(tag));
  return found == props.end() ? -999 : LongOf(found->second);
}
// Hands the value back byte for byte, without decoding it. HTML is stored in its own code page, so
// a Latin-1 page must still show é as the single byte E9 here, while Text would work on UTF-16.
std::string Bytes8(const PropertyMap& props, ULONG tag) {
  auto found = props.find(PROP_ID(tag));
  if (found == props.end()) return "<none>";
  return std::string(found->second.bytes.begin(), found->second.bytes.end());
}
// Expected texts are written as UTF-8 escapes and widened here, so that they can be compared with
// the UTF-16 strings of the properties.
std::u16string U(const char* utf8) { return Utf8ToUtf16(utf8); }

// Ends after a header line and not with the blank line that closes a header. A case can therefore
// append its Subject and content fields and must then supply the blank line itself; a case without
// that line would have its body read as header.
constexpr char kHeaders[] =
    "From: Anna Berg <anna@example.com>\n"
    "To: Bob <bob@example.org>, carl@example.net\n"
    "Cc: \"Dana O.\" <dana@example.com>\n"
    "Date: Tue, 15 Dec 2026 09:59:00 +0100\n"
    "Message-ID: <m1@example.com>\n"
    "MIME-Version: 1.0\n";

// One message and what must be found after it was stored and loaded. The two texts are looked for
// inside the property and need not be the whole of it, but nullptr is a strict demand: the
// property must then be absent, not merely different.
struct EmlCase {
  const char* name;
  std::string eml;
  std::u16string subject;
  std::u16string messageClass;
  const char* bodyHas;  // nullptr: no plain body
  const char* htmlHas;  // nullptr: no HTML body
  LONG codePage;        // PR_INTERNET_CPID with the HTML
  // Names as AttachmentName gives them, in the order of the parts in the message. The whole list
  // is compared, so an extra, missing or swapped attachment fails the case.
  std::vector<std::u16string> attachments;
};

// The table is built anew on each call and serves the property test, the msgconvert test and,
// through EmlNamed, the test of images and embedded messages. A case added here is therefore run
// through msgconvert as well, and renaming InlineImage or NestedMessage breaks the lookup by name.
std::vector<EmlCase> Cases() {
  // A std::string is needed at the front of each sum: kHeaders is a char array, and two arrays
  // cannot be joined with +.
  std::string h = kHeaders;
  // Some expectations show a rule. Byte A4 in iso-8859-15 is the euro sign, so that page must come
  // out as E2 82 AC with code page 65001, while the iso-8859-1 page keeps byte E9 with 28591. A
  // nested message is named by its own subject, and an opaque S/MIME body without a file name
  // becomes smime.p7m. With a boundary that does not occur or a missing end boundary, the text or
  // the attachment must still be there.
  return {
      {"Plain",
       h + "Subject: Plain\nContent-Type: text/plain; charset=us-ascii\n\nLine one\nLine two\n",
       u"Plain",
       u"IPM.Note",
       "Line one\r\nLine two",
       nullptr,
       0,
       {}},
      {"HtmlOnlyKeepsItsCodePage",
       h + "Subject: Html\nContent-Type: text/html; charset=iso-8859-1\n\n<p>caf\xE9</p>\n",
       u"Html",
       u"IPM.Note",
       nullptr,
       "<p>caf\xE9</p>",
       28591,
       {}},
      {"HtmlInACharsetWithoutAReadableCodePageBecomesUtf8",
       h + "Subject: Euro\nContent-Type: text/html; charset=iso-8859-15\n\n<p>5 \xA4</p>\n",
       u"Euro",
       u"IPM.Note",
       nullptr,
       "<p>5 \xE2\x82\xAC</p>",
       65001,
       {}},
      {"Alternative",
       h + "Subject: Alt\nContent-Type: multipart/alternative; boundary=b\n\n--b\n"
           "Content-Type: text/plain; charset=utf-8\n\nplain \xC3\xA9\n--b\n"
           "Content-Type: text/html; charset=utf-8\n\n<b>html</b>\n--b--\n",
       u"Alt",
       u"IPM.Note",
       "plain \xC3\xA9",
       "<b>html</b>",
       65001,
       {}},
      {"Attachments",
       h + "Subject: Files\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
           "Content-Type: text/plain\n\nsee files\n--b\n"
           "Content-Type: application/pdf; name=report.pdf\n"
           "Content-Disposition: attachment; filename=report.pdf\n"
           "Content-Transfer-Encoding: base64\n\nJVBERi0xLjQK\n--b\n"
           "Content-Type: application/octet-stream\n"
           "Content-Disposition: attachment; filename*=utf-8''R%C3%A9sum%C3%A9.txt\n\nabc\n--b--\n",
       u"Files",
       u"IPM.Note",
       "see files",
       nullptr,
       0,
       {u"report.pdf", U("R\xC3\xA9sum\xC3\xA9.txt")}},
      {"InlineImage",
       h + "Subject: Pic\nContent-Type: multipart/related; boundary=r\n\n--r\n"
           "Content-Type: text/html; charset=utf-8\n\n<img src=\"cid:logo@x\">\n--r\n"
           "Content-Type: image/png; name=logo.png\nContent-ID: <logo@x>\n"
           "Content-Disposition: inline; filename=logo.png\n"
           "Content-Transfer-Encoding: base64\n\niVBORw0KGgo=\n--r--\n",
       u"Pic",
       u"IPM.Note",
       nullptr,
       "cid:logo@x",
       65001,
       {u"logo.png"}},
      {"NestedMessage",
       h + "Subject: Fwd: Inner\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
           "Content-Type: text/plain\n\nforwarded\n--b\nContent-Type: message/rfc822\n\n"
           "From: x@example.com\nSubject: Inner\nContent-Type: text/plain\n\ninner body\n--b--\n",
       u"Fwd: Inner",
       u"IPM.Note",
       "forwarded",
       nullptr,
       0,
       {u"Inner"}},
      {"EncodedWordUtf8",
       h + "Subject: =?UTF-8?B?w4RwcmlsIHJlcG9ydA==?=\n\nx\n",
       U("\xC3\x84pril report"),
       u"IPM.Note",
       "x",
       nullptr,
       0,
       {}},
      {"EncodedWordLatin1",
       h + "Subject: =?ISO-8859-1?Q?Gr=FC=DFe?= aus Bern\n\nx\n",
       U("Gr\xC3\xBC\xC3\x9F"
         "e aus Bern"),
       u"IPM.Note",
       "x",
       nullptr,
       0,
       {}},
      {"EncodedWordKoi8",
       h + "Subject: =?KOI8-R?B?8NLJ18XU?=\n\nx\n",
       U("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"),
       u"IPM.Note",
       "x",
       nullptr,
       0,
       {}},
      {"NoDate",
       "From: a@example.com\nTo: b@example.org\nSubject: Undated\n"
       "Received: from x by y; Wed, 16 Dec 2026 10:00:00 +0000\n\nno date\n",
       u"Undated",
       u"IPM.Note",
       "no date",
       nullptr,
       0,
       {}},
      {"BrokenBoundaryKeepsText",
       h + "Subject: Broken\nContent-Type: multipart/mixed; boundary=NEVER\n\n--OTHER\n"
           "Content-Type: text/plain\n\nthe text is still here\n--OTHER--\n",
       u"Broken",
       u"IPM.Note",
       "the text is still here",
       nullptr,
       0,
       {}},
      {"EightBitHeaders",
       "From: Zo\xC3\xAB <zoe@example.com>\nTo: b@example.org\nSubject: Caf\xE9 menu\n\nx\n",
       U("Caf\xC3\xA9 menu"),
       u"IPM.Note",
       "x",
       nullptr,
       0,
       {}},
      {"TruncatedAttachment",
       h + "Subject: Cut\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
           "Content-Type: text/plain\n\nbody\n--b\nContent-Type: application/octet-stream\n"
           "Content-Disposition: attachment; filename=cut.bin\n"
           "Content-Transfer-Encoding: base64\n\nQUJDREVG",
       u"Cut",
       u"IPM.Note",
       "body",
       nullptr,
       0,
       {u"cut.bin"}},
      {"SignedMessage",
       h + "Subject: Signed\nContent-Type: multipart/signed; "
           "protocol=\"application/pkcs7-signature\";"
           " micalg=sha-256; boundary=s\n\n--s\nContent-Type: text/plain\n\nsigned text\n--s\n"
           "Content-Type: application/pkcs7-signature; name=smime.p7s\n"
           "Content-Disposition: attachment; filename=smime.p7s\n"
           "Content-Transfer-Encoding: base64\n\nMIAGCSqGSIb3DQEHAqCAMIACAQEx\n--s--\n",
       u"Signed",
       u"IPM.Note.SMIME.MultipartSigned",
       "signed text",
       nullptr,
       0,
       {u"smime.p7s"}},
      {"OpaqueSmime",
       h + "Subject: Sealed\nContent-Type: application/pkcs7-mime; smime-type=enveloped-data\n"
           "Content-Transfer-Encoding: base64\n\nMIAGCSqGSIb3DQEHA6CAMIACAQAx\n",
       u"Sealed",
       u"IPM.Note.SMIME",
       nullptr,
       nullptr,
       0,
       {u"smime.p7m"}},
  };
}

// Looks a case up by its name, so that a test can examine one message more closely without a
// second copy of its source.
std::string EmlNamed(const std::string& name) {
  // The loop keeps the returned vector alive until it ends, and the text is returned as a copy, so
  // nothing refers to the table afterwards.
  for (const EmlCase& c : Cases())
    if (c.name == name) return c.eml;
  // ADD_FAILURE marks the test as failed and goes on. ASSERT_ macros return without a value and
  // cannot be used in a function that has to return a string.
  ADD_FAILURE() << "no case " << name;
  return {};
}

// Takes the long file name and falls back to the display name for attachments stored without one.
// If both are absent the result is empty, which still takes a place in a list of names and so
// shows up in the comparison.
std::u16string AttachmentName(const AttachmentData& attachment) {
  auto name = attachment.props.find(PROP_ID(PR_ATTACH_LONG_FILENAME_W));
  if (name == attachment.props.end()) name = attachment.props.find(PROP_ID(PR_DISPLAY_NAME_W));
  return name == attachment.props.end() ? u"" : UnicodeOf(name->second);
}

// Gives each test a store of its own in its own test directory, so messages saved by one test
// cannot be met by another.
class InternetMessageMappingTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can use the store
  // without checking it for null.
  void SetUp() override {
    ASSERT_EQ(MailStore::Create(root.path() / "store", u"Test", true, store), S_OK);
  }

  // Parses, maps, saves through the store and loads the message back.
  MessageData ImportAndReadBack(const std::string& eml, bool read = false,
                                fs::path* file = nullptr) {
    std::string reason;
    // The message is held by an owning pointer for the rest of the function; the mapper only gets
    // the raw pointer, and the result goes to a separate MessageData.
    auto message = ParseInternetMessage(eml, reason);
    EXPECT_TRUE(message) << reason;
    // An empty result lets the caller's comparisons fail one by one instead of passing a null
    // message to the mapper.
    if (!message) return {};
    MessageData mapped;
    MapInternetMessage(message.get(), InternetDelivery{read, std::nullopt}, mapped);
    // A new id for each import lets one test store many messages in the same folder without one
    // replacing another.
    GUID id = NewGuid();
    EXPECT_EQ(store->SaveMessage(id, store->RootFolder(), mapped), S_OK);
    // Loading goes into a fresh object, so a property that was mapped but lost in the store is
    // really missing here and is not covered up by what the mapper left behind.
    MessageData loaded;
    EXPECT_EQ(store->LoadMessage(id, store->RootFolder(), loaded), S_OK);
    // Only the msgconvert test asks for the path. It is looked up after the save, because the file
    // is there from then on.
    if (file) *file = *store->MessageFile(id);
    return loaded;
  }

  // Declared before the store and so destroyed after it: the fixture lets go of its store while
  // the test directory's owner still exists.
  tamber::test::TestRoot root;
  std::shared_ptr<MailStore> store;
};

TEST_F(InternetMessageMappingTest, EveryCaseReadsBackWithItsProperties) {
  for (const EmlCase& c : Cases()) {
    // Adds the case's name to each failure inside this turn of the loop, including failures
    // reported from within ImportAndReadBack.
    SCOPED_TRACE(c.name);
    MessageData data = ImportAndReadBack(c.eml);
    EXPECT_EQ(Text(data.props, PR_SUBJECT_W), c.subject);
    EXPECT_EQ(Text(data.props, PR_MESSAGE_CLASS_W), c.messageClass);
    // Searching for a part of the body leaves room for a final line end. The first case shows what
    // is stored: the message has "Line one\nLine two", the property must hold it with CR LF
    // between the lines.
    if (c.bodyHas)
      EXPECT_NE(Text(data.props, PR_BODY_W).find(U(c.bodyHas)), std::u16string::npos)
          << Utf16ToUtf8(Text(data.props, PR_BODY_W));
    else
      EXPECT_FALSE(Has(data.props, PR_BODY_W));
    if (c.htmlHas) {
      EXPECT_NE(Bytes8(data.props, PR_HTML).find(c.htmlHas), std::string::npos);
      // Bytes and code page are checked together because either alone would be useless to a
      // reader: E9 is é only under 28591, and the converted euro page is readable only under
      // 65001.
      EXPECT_EQ(Long(data.props, PR_INTERNET_CPID), c.codePage);
    } else {
      EXPECT_FALSE(Has(data.props, PR_HTML));
    }
    std::vector<std::u16string> names;
    for (const auto& attachment : data.attachments) names.push_back(AttachmentName(attachment));
    EXPECT_EQ(names, c.attachments);
    // The inner parentheses are needed because != binds tighter than &. The flag must match the
    // list in both directions, and the case with an inline image expects it set as well.
    EXPECT_EQ((Long(data.props, PR_MESSAGE_FLAGS) & MSGFLAG_HASATTACH) != 0,
              !c.attachments.empty());
  }
}

TEST_F(InternetMessageMappingTest, SendersRecipientsIdsAndTimesAreMapped) {
  // Received lines are added at the top on the way, so the first is the latest. From and Sender
  // differ on purpose, the To field holds an address group, and the References field is folded
  // over two lines.
  std::string eml = std::string(
      "Received: from b by c; Tue, 15 Dec 2026 10:00:05 +0000\n"
      "Received: from a by b; Tue, 15 Dec 2026 09:59:30 +0000\n"
      "From: =?UTF-8?Q?J=C3=BCrgen?= <jm@example.org>\n"
      "Sender: List Robot <robot@lists.example.org>\n"
      "To: Bob <bob@example.org>, Team: carl@example.net, dana@example.com;\n"
      "Cc: \"Eve E.\" <eve@example.com>\nBcc: frank@example.com\n"
      "Subject: RE: Budget\nDate: Tue, 15 Dec 2026 09:59:00 +0100\n"
      "Message-ID: <m1@example.com>\nIn-Reply-To: <m0@example.com>\n"
      "References: <a@example.com>\n <m0@example.com>\n"
      "Importance: high\nPriority: urgent\n\nbody\n");
  // Read state is not part of the message text; it is passed in as true here and must come back as
  // MSGFLAG_READ.
  MessageData data = ImportAndReadBack(eml, true);
  const PropertyMap& p = data.props;
  // The space after the colon belongs to the prefix, so prefix and normalized subject put together
  // give the whole subject "RE: Budget" again.
  EXPECT_EQ(Text(p, PR_SUBJECT_PREFIX_W), u"RE: ");
  EXPECT_EQ(Text(p, PR_NORMALIZED_SUBJECT_W), u"Budget");
  // From fills the sent-representing properties and the Sender field the sender ones. Where a
  // message has only From, the sender is taken from it, as the embedded message in the next test
  // shows.
  EXPECT_EQ(Text(p, PR_SENT_REPRESENTING_NAME_W), U("J\xC3\xBCrgen"));
  EXPECT_EQ(Text(p, PR_SENT_REPRESENTING_EMAIL_ADDRESS_W), u"jm@example.org");
  EXPECT_EQ(Text(p, PR_SENT_REPRESENTING_ADDRTYPE_W), u"SMTP");
  EXPECT_EQ(Text(p, PR_SENDER_NAME_W), u"List Robot");
  EXPECT_EQ(Text(p, PR_SENDER_EMAIL_ADDRESS_W), u"robot@lists.example.org");
  EXPECT_EQ(Text(p, PR_INTERNET_MESSAGE_ID_W), u"<m1@example.com>");
  EXPECT_EQ(Text(p, PR_IN_REPLY_TO_ID_W), u"<m0@example.com>");
  // Unfolding turns the line end and the space after it into a single space between the two ids.
  EXPECT_EQ(Text(p, PR_INTERNET_REFERENCES_W), u"<a@example.com> <m0@example.com>");
  EXPECT_EQ(Long(p, PR_IMPORTANCE), IMPORTANCE_HIGH);
  EXPECT_EQ(Long(p, PR_PRIORITY), PRIO_URGENT);
  // Only the read bit is compared, so other flags the store or the mapper sets do not matter here.
  EXPECT_EQ(Long(p, PR_MESSAGE_FLAGS) & MSGFLAG_READ, static_cast<LONG>(MSGFLAG_READ));
  // The message was written with bare LF, but the stored header block has CR LF. Searching with
  // the line end in front also shows that the field begins a line of its own.
  EXPECT_NE(Text(p, PR_TRANSPORT_MESSAGE_HEADERS_W).find(u"\r\nSender: List Robot"),
            std::u16string::npos);

  // Submit time from Date (08:59:00 UTC), delivery time from the top Received (10:00:05 UTC).
  auto seconds = [&](ULONG tag) {
    // The property holds a FILETIME: 100-nanosecond ticks since 1601, lowest byte first. It is put
    // together from byte 7 down to byte 0, so bytes 01 02 followed by zeros give 0x0201.
    std::uint64_t ticks = 0;
    const Bytes& bytes = p.at(PROP_ID(tag)).bytes;
    for (int i = 7; i >= 0; --i) ticks = (ticks << 8) | bytes[i];
    // Ten million ticks make a second, and 11644473600 seconds lie between the start of 1601 and
    // that of 1970, so the result is Unix time.
    return static_cast<std::int64_t>(ticks / 10000000) - 11644473600;
  };
  EXPECT_EQ(seconds(PR_CLIENT_SUBMIT_TIME), 1797325140);
  // The second Received line is 35 seconds older and would give 1797328770, so this number shows
  // which of the two lines was used.
  EXPECT_EQ(seconds(PR_MESSAGE_DELIVERY_TIME), 1797328805);

  // Each recipient becomes one line of type, name, address and address type; one comparison then
  // covers their number, order and contents. The types are 1 for To, 2 for Cc and 3 for Bcc.
  std::vector<std::string> rows;
  for (const auto& r : data.recipients)
    rows.push_back(std::to_string(Long(r.props, PR_RECIPIENT_TYPE)) + " " +
                   Utf16ToUtf8(Text(r.props, PR_DISPLAY_NAME_W)) + " " +
                   Utf16ToUtf8(Text(r.props, PR_EMAIL_ADDRESS_W)) + " " +
                   Utf16ToUtf8(Text(r.props, PR_ADDRTYPE_W)));
  // The members of the group "Team" are ordinary To recipients and the group's own name gives no
  // row. An address without a display name is used as its name too.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "1 Bob bob@example.org SMTP", "1 carl@example.net carl@example.net SMTP",
                      "1 dana@example.com dana@example.com SMTP", "2 Eve E. eve@example.com SMTP",
                      "3 frank@example.com frank@example.com SMTP"}));
}

TEST_F(InternetMessageMappingTest, InlineImagesAndEmbeddedMessagesKeepTheirShape) {
  MessageData pic = ImportAndReadBack(EmlNamed("InlineImage"));
  // The check is fatal because the next line indexes the list.
  ASSERT_EQ(pic.attachments.size(), 1u);
  const PropertyMap& image = pic.attachments[0].props;
  // The angle brackets of the Content-ID field are gone, which makes the value equal to what
  // follows "cid:" in the HTML.
  EXPECT_EQ(Text(image, PR_ATTACH_CONTENT_ID_W), u"logo@x");
  EXPECT_EQ(Text(image, PR_ATTACH_MIME_TAG_W), u"image/png");
  EXPECT_EQ(Text(image, PR_ATTACH_EXTENSION_W), u".png");
  EXPECT_EQ(Long(image, PR_ATTACH_FLAGS), static_cast<LONG>(ATT_MHTML_REF));
  // The stored data is the decoded image and not its base64 text: it begins with the signature of
  // a PNG file.
  EXPECT_EQ(Bytes8(image, PR_ATTACH_DATA_BIN).substr(0, 4), "\x89PNG");

  MessageData forward = ImportAndReadBack(EmlNamed("NestedMessage"));
  ASSERT_EQ(forward.attachments.size(), 1u);
  const AttachmentData& attached = forward.attachments[0];
  EXPECT_EQ(Long(attached.props, PR_ATTACH_METHOD), static_cast<LONG>(ATTACH_EMBEDDED_MSG));
  // Fatal, because the checks below go through this pointer.
  ASSERT_TRUE(attached.embedded);
  EXPECT_EQ(Text(attached.embedded->props, PR_SUBJECT_W), u"Inner");
  // Compared as a whole: the line end before a boundary belongs to the boundary, so the inner body
  // has none at its end.
  EXPECT_EQ(Text(attached.embedded->props, PR_BODY_W), u"inner body");
  EXPECT_EQ(Text(attached.embedded->props, PR_SENDER_EMAIL_ADDRESS_W), u"x@example.com");
}

TEST_F(InternetMessageMappingTest, WhatIsNotAMessageIsRefusedWithAReason) {
  // The second input starts with a zero byte, so its length is given. Built from the literal
  // alone, the string would end at once and repeat the empty case: 4 bytes and " binary" make 11.
  const std::pair<std::string, const char*> cases[] = {
      {"", "empty"}, {std::string("\x00\x01\x02\xFF binary", 11), "no header lines"}};
  for (const auto& [bytes, reason] : cases) {
    std::string why;
    EXPECT_FALSE(ParseInternetMessage(bytes, why));
    // Only a part of the reason is looked for, which leaves its wording free while still telling
    // the two refusals apart.
    EXPECT_NE(why.find(reason), std::string::npos) << why;
  }
}

// Real mail that carries only MIME header lines, or whose lines end in a lone CR (old Macintosh
// mail programs), is read with every header field it has.
TEST_F(InternetMessageMappingTest, MimeHeadersOnlyAndLoneCrLineEndsAreRead) {
  struct Case {
    const char* name;
    std::string eml;
    std::u16string subject, sender;
    bool dated;
    const char* bodyHas;
  };
  // Like kHeaders, this block stops before the blank line; with lone CR line ends the extra "\r"
  // in front of each body is that blank line.
  const std::string macHeader =
      "From: Jane Roe <jane@example.org>\rTo: bob@example.org\rSubject: Old Mac\r"
      "Date: Tue, 15 Dec 2026 09:59:00 +0100\rMessage-ID: <mac@example.org>\r";
  const Case cases[] = {
      {"MIME header lines only",
       "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n"
       "Gr=C3=BC=C3=9Fe from a form\n",
       u"", u"<none>", false,
       "Gr\xC3\xBC\xC3\x9F"
       "e from a form"},
      {"lone CR line ends", macHeader + "\rline one\rline two\r", u"Old Mac", u"Jane Roe", true,
       "line two"},
      {"lone CR line ends with MIME parts",
       macHeader + "MIME-Version: 1.0\rContent-Type: multipart/mixed; boundary=b\r\r--b\r"
                   "Content-Type: text/plain\r\rpart one\r--b--\r",
       u"Old Mac", u"Jane Roe", true, "part one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageData data = ImportAndReadBack(c.eml);
    EXPECT_EQ(Text(data.props, PR_SUBJECT_W), c.subject);
    EXPECT_EQ(Text(data.props, PR_SENT_REPRESENTING_NAME_W), c.sender);
    // Without a Date field there must be no submit time, rather than one made up from the time of
    // import.
    EXPECT_EQ(Has(data.props, PR_CLIENT_SUBMIT_TIME), c.dated);
    EXPECT_EQ(Text(data.props, PR_MESSAGE_CLASS_W), u"IPM.Note");
    EXPECT_NE(Text(data.props, PR_BODY_W).find(U(c.bodyHas)), std::u16string::npos)
        << Utf16ToUtf8(Text(data.props, PR_BODY_W));
  }
}

TEST(MimeCharsetTest, UndecodableBytesBecomeReplacementCharacters) {
  struct Case {
    std::string bytes;
    const char* charset;
    std::u16string expected;
  };
  // The literal with byte FF is split because "\xFFb" would be read as one hexadecimal escape. In
  // the cut-off case the two bytes E2 82 are the start of one character and give one replacement
  // character, not two.
  const Case cases[] = {
      {"caf\xC3\xA9", "utf-8", u"caf\u00E9"},
      {"caf\xE9", "ISO-8859-1", u"caf\u00E9"},
      {"\xF0\xD2\xC9", "koi8-r", u"\u041F\u0440\u0438"},
      {"a\xFF"
       "b",
       "utf-8", u"a\uFFFDb"},                            // invalid byte in the middle
      {"ab\xE2\x82", "utf-8", u"ab\uFFFD"},              // cut off at the end
      {"\x82\xA0x", "shift_jis", u"\u3042x"},            // a charset by its alias
      {"caf\xC3\xA9", "no-such-charset", u"caf\u00E9"},  // unknown: valid UTF-8 stays UTF-8
      {"caf\xE9", "", u"caf\u00E9"},                     // none given, not UTF-8: Windows-1252
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    // The decoder takes unsigned bytes, so the string is viewed as such without a copy; the view
    // stays valid because the cases outlive the loop.
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(DecodeCharset(bytes, c.charset), c.expected);
  }
}

// In each case prefix and rest joined give the subject back unchanged. "AW:Termin" shows that the
// space is optional, "Meeting" is too long to count as a prefix, and a digit or nothing before the
// colon does not count either.
TEST(SubjectPrefixTest, SplitsOnlyShortLetterPrefixes) {
  const std::tuple<const char16_t*, const char16_t*, const char16_t*> cases[] = {
      {u"RE: Budget", u"RE: ", u"Budget"}, {u"Fwd: x", u"Fwd: ", u"x"},
      {u"AW:Termin", u"AW:", u"Termin"},   {u"Meeting: 10:00", u"", u"Meeting: 10:00"},
      {u"1: first", u"", u"1: first"},     {u": empty", u"", u": empty"},
      {u"No prefix", u"", u"No prefix"},   {u"", u"", u""}};
  for (const auto& [subject, prefix, normalized] : cases) {
    auto [gotPrefix, gotNormalized] = SplitSubject(subject);
    EXPECT_EQ(gotPrefix, prefix);
    EXPECT_EQ(gotNormalized, normalized);
  }
}

// msgconvert's MIME output read back with GMime: subject, From, To and attachment file names.
struct ConvertedMail {
  std::u16string subject, from, to;
  // A set, because the converted message may hold its parts in another order; only the presence of
  // a name is asked for.
  std::set<std::u16string> attachments;
};

// Walks the tree of MIME parts: a multipart is entered child by child, a leaf gives its file name.
// A message/rfc822 part is neither in GMime, so files inside a forwarded message are not
// collected.
void CollectFileNames(GMimeObject* object, std::set<std::u16string>& names) {
  if (GMIME_IS_MULTIPART(object)) {
    for (int i = 0; i < g_mime_multipart_get_count(GMIME_MULTIPART(object)); ++i)
      CollectFileNames(g_mime_multipart_get_part(GMIME_MULTIPART(object), i), names);
  } else if (GMIME_IS_PART(object)) {
    // Parts without a file name, such as the body text, are passed over.
    if (const char* name = g_mime_part_get_filename(GMIME_PART(object)))
      names.insert(Utf8ToUtf16(name));
  }
}

std::u16string Addresses(InternetAddressList* list) {
  // GMime allocates the text, and the holder frees it on return. FALSE asks for plain text rather
  // than encoded words, so two lists compare by what they say and not by how they were encoded.
  GCharHolder text(internet_address_list_to_string(list, nullptr, FALSE));
  return Utf8ToUtf16(text ? text.get() : "");
}

ConvertedMail ReadConverted(const std::string& mime) {
  std::string reason;
  auto message = ParseInternetMessage(mime, reason);
  ConvertedMail mail;
  // Mail that cannot be parsed gives empty fields, and the comparisons in the test then fail
  // against the expected ones.
  if (!message) return mail;
  // GMime returns null when there is no subject, which must not reach the conversion; it counts as
  // empty.
  mail.subject = Utf8ToUtf16(g_mime_message_get_subject(message.get()) ?: "");
  mail.from = Addresses(g_mime_message_get_from(message.get()));
  mail.to = Addresses(g_mime_message_get_to(message.get()));
  CollectFileNames(g_mime_message_get_mime_part(message.get()), mail.attachments);
  return mail;
}

TEST_F(InternetMessageMappingTest, SavedMessagesOpenInMsgconvertWithTheSameHeadersAndFiles) {
  // The converter is an outside program, so its absence skips the test instead of failing it.
  if (access("/usr/bin/msgconvert", X_OK) != 0) GTEST_SKIP() << "msgconvert is not installed";
  for (const EmlCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    fs::path stored;
    MessageData data = ImportAndReadBack(c.eml, false, &stored);
    // The converter gets a copy, so it does not work on the store's own file. The same two names
    // serve each case, hence the overwrite.
    fs::path copy = root.path() / "case.msg";
    fs::copy_file(stored, copy, fs::copy_options::overwrite_existing);
    auto result = tamber::test::RunChild(
        {"msgconvert", "--outfile", (root.path() / "case.eml").string(), copy.string()},
        root.path());
    // Fatal, since reading the output after a failed run could pick up the file that the previous
    // case left under the same name.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    ConvertedMail converted = ReadConverted(tamber::test::ReadWholeFile(root.path() / "case.eml"));

    std::string reason;
    auto original = ParseInternetMessage(c.eml, reason);
    ConvertedMail expected;
    // The subject is taken from the table, while From and To come from the original message. Both
    // address lists pass through Addresses, so differences in quoting or encoding between the two
    // messages do not count.
    expected.subject = c.subject;
    expected.from = Addresses(g_mime_message_get_from(original.get()));
    expected.to = Addresses(g_mime_message_get_to(original.get()));
    EXPECT_EQ(converted.subject, expected.subject);
    EXPECT_EQ(converted.from, expected.from);
    EXPECT_EQ(converted.to, expected.to);
    // Checks in one direction: each stored attachment must be found in the output, but further
    // names in the output are not held against it.
    for (const auto& attachment : data.attachments) {
      if (attachment.embedded) continue;  // msgconvert writes embedded messages as message parts
      EXPECT_TRUE(converted.attachments.count(AttachmentName(attachment)))
          << Utf16ToUtf8(AttachmentName(attachment));
    }
  }
}

}  // namespace
}  // namespace platform::mapi

// The message as Internet mail: what SaveToEML writes, in memory or in a file, reads back through
// the host's Internet-mail import with the same subject, sender, recipients, body and attachments.
#include <span>
#include <tuple>

#include "Platform/Mapi/InternetMessageMapper.h"
#include "Platform/Mapi/InternetMessageParser.h"
#include "Platform/Mapi/InternetMessageTags.h"
#include "Platform/Win32/TextConversion.h"
#include "tests/TamberAddIn/CaptureFixture.h"

namespace capturetest {
namespace {

// What a person reading the message sees of it, with addresses in their SMTP form.
struct Seen {
  std::u16string subject, senderName, senderAddress, body;
  // Compared as a vector, so the order of the recipients counts as well as their details.
  std::vector<std::tuple<LONG, std::u16string, std::u16string>> recipients;  // type, name, address
  std::vector<std::pair<std::u16string, Bytes>> attachments;                 // name, bytes
  // Messages inside the message are counted but not opened, so a difference within one would not
  // show in a comparison.
  size_t embedded = 0;

  bool operator==(const Seen&) const = default;
};

// The map is keyed by the id part of the tag, so the string type in the tag plays no part in the
// search. A missing property gives an empty text and therefore compares equal to one that is
// present but empty.
std::u16string TextOf(const PropertyMap& props, ULONG tag) {
  auto it = props.find(PROP_ID(tag));
  return it == props.end() ? std::u16string() : UnicodeOf(it->second);
}

// Takes the separate SMTP property only when the address type is neither empty nor SMTP and that
// property has text; otherwise the plain address stands. A sender of type EX with an SMTP address
// is thus seen by the latter, as the reimported mail would show it.
std::u16string SmtpOf(const PropertyMap& props, ULONG type, ULONG address, ULONG smtp) {
  const std::u16string kind = TextOf(props, type);
  if (!kind.empty() && kind != u"SMTP" && !TextOf(props, smtp).empty()) return TextOf(props, smtp);
  return TextOf(props, address);
}

// Bodies compared without the line ends a text part adds or drops at its end.
std::u16string TrimmedEnd(std::u16string text) {
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n')) text.pop_back();
  return text;
}

// Used for the stored message and for the reimported one alike, so both pass through the same
// fallbacks and a difference comes from the data.
Seen SeenOf(const MessageData& data) {
  Seen seen;
  seen.subject = TextOf(data.props, PR_SUBJECT_W);
  seen.senderName = TextOf(data.props, PR_SENDER_NAME_W);
  seen.senderAddress =
      SmtpOf(data.props, PR_SENDER_ADDRTYPE_W, PR_SENDER_EMAIL_ADDRESS_W, PR_SENDER_SMTP_ADDRESS_W);
  seen.body = TrimmedEnd(TextOf(data.props, PR_BODY_W));
  for (const RecipientData& recipient : data.recipients) {
    const auto type = recipient.props.find(PROP_ID(PR_RECIPIENT_TYPE));
    // A recipient row without a type counts as a To recipient.
    seen.recipients.emplace_back(
        type == recipient.props.end() ? MAPI_TO : LongOf(type->second),
        TextOf(recipient.props, PR_DISPLAY_NAME_W),
        SmtpOf(recipient.props, PR_ADDRTYPE_W, PR_EMAIL_ADDRESS_W, PR_SMTP_ADDRESS_W));
  }
  for (const AttachmentData& attachment : data.attachments) {
    if (attachment.embedded) {
      ++seen.embedded;
      continue;
    }
    const auto bytes = attachment.props.find(PROP_ID(PR_ATTACH_DATA_BIN));
    std::u16string name = TextOf(attachment.props, PR_ATTACH_LONG_FILENAME_W);
    // An attachment may carry only the short name, as NOTE.TXT in the generated message does.
    if (name.empty()) name = TextOf(attachment.props, PR_ATTACH_FILENAME_W);
    // An attachment without data still gets an entry, with empty bytes, so that the number and
    // order of attachments stay comparable.
    seen.attachments.emplace_back(name,
                                  bytes == attachment.props.end() ? Bytes() : bytes->second.bytes);
  }
  return seen;
}

// The MIME text read back as the host's import reads a received .eml file.
MessageData Reimported(std::span<const char> mime) {
  // The parser's reason goes into the failure text. After a failed parse an empty message is
  // returned, so the caller's comparisons report differences instead of reading through a null
  // pointer.
  std::string reason;
  auto parsed = ParseInternetMessage(mime, reason);
  EXPECT_TRUE(parsed) << reason;
  MessageData data;
  if (parsed) MapInternetMessage(parsed.get(), {}, data);
  return data;
}

// Lets googletest print readable values when two of these differ. The body appears only as its
// length in UTF-16 units.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  out << "subject \"" << platform::Utf16ToUtf8(seen.subject) << "\" from \""
      << platform::Utf16ToUtf8(seen.senderName) << "\" <"
      << platform::Utf16ToUtf8(seen.senderAddress) << ">, " << seen.recipients.size()
      << " recipients:";
  for (const auto& [type, name, address] : seen.recipients)
    out << " " << type << ":\"" << platform::Utf16ToUtf8(name) << "\" <"
        << platform::Utf16ToUtf8(address) << ">";
  out << ", body of " << seen.body.size() << " characters, attachments:";
  for (const auto& [name, bytes] : seen.attachments)
    out << " " << platform::Utf16ToUtf8(name) << " (" << bytes.size() << " bytes)";
  return out << ", " << seen.embedded << " embedded";
}

class SaveToEmlTest : public CaptureFixture {
 protected:
  // A message with every kind of recipient, words outside ASCII and two attachments.
  GUID GenerateWithRecipients() {
    // The body holds what quoted-printable has to escape: equals signs, blanks before a line end
    // and letters outside ASCII. One attachment has only a long name and the other only a short
    // one, so both branches of the name choice in SeenOf are taken.
    const GUID id =
        Generate({{PR_SUBJECT_W, u"Budget f\u00fcr 2025 \u2013 \u4e88\u7b97"},
                  {PR_BODY_W,
                   u"Dear all,\r\nthe figures =are= attached.\r\n"
                   u"A line with trailing blanks   \r\n\u00c4rger\r\n"},
                  {PR_SENDER_NAME_W, u"J\u00f6rg Sender"},
                  {PR_SENDER_ADDRTYPE_W, u"SMTP"},
                  {PR_SENDER_EMAIL_ADDRESS_W, u"joerg@example.org"}},
                 {}, {}, {{u"figures.xlsx", u"", u"", 3000}, {u"", u"NOTE.TXT", u"", 17}});
    ComPtr<IMessage> message = OpenMessage(id);
    const struct {
      LONG type;
      const char16_t* name;
      const char16_t* address;
    } people[] = {{MAPI_TO, u"Ann Archer", u"ann@example.org"},
                  {MAPI_TO, u"Bj\u00f6rn, the \"Builder\"", u"bjorn@example.org"},
                  {MAPI_CC, u"Cid", u"cid@example.org"},
                  {MAPI_BCC, u"Dee Hidden", u"dee@example.org"}};
    // The macro gives the size of the list header plus four entries, because the structure ends in
    // an array of variable length.
    std::vector<BYTE> buffer(CbNewADRLIST(static_cast<ULONG>(std::size(people))));
    auto* list = reinterpret_cast<LPADRLIST>(buffer.data());
    list->cEntries = static_cast<ULONG>(std::size(people));
    // The list stores pointers into these arrays, so they are sized once before the loop and must
    // live until ModifyRecipients returns.
    std::vector<std::array<SPropValue, 4>> values(std::size(people));
    for (size_t i = 0; i < std::size(people); ++i) {
      values[i][0].ulPropTag = PR_RECIPIENT_TYPE;
      values[i][0].Value.l = people[i].type;
      values[i][1].ulPropTag = PR_DISPLAY_NAME_W;
      values[i][1].Value.lpszW = const_cast<char16_t*>(people[i].name);
      values[i][2].ulPropTag = PR_ADDRTYPE_W;
      values[i][2].Value.lpszW = const_cast<char16_t*>(u"SMTP");
      values[i][3].ulPropTag = PR_EMAIL_ADDRESS_W;
      values[i][3].Value.lpszW = const_cast<char16_t*>(people[i].address);
      list->aEntries[i].cValues = 4;
      list->aEntries[i].rgPropVals = values[i].data();
    }
    EXPECT_EQ(message->ModifyRecipients(MODRECIP_ADD, list), S_OK);
    // MAPI keeps changes to an open message from the store until they are saved, and the tests
    // read the stored copy.
    EXPECT_EQ(message->SaveChanges(0), S_OK);
    return id;
  }

  std::string SavedInMemory(IMessage* message) {
    // Starts at zero bytes, so whatever size is read after the call came from SaveToEML. The
    // handle goes in by value and stays the one to lock and free here.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0);
    EXPECT_EQ(connect->SaveToEML(message, block), S_OK);
    std::string mime(GlobalSize(block), '\0');
    std::memcpy(mime.data(), GlobalLock(block), mime.size());
    GlobalUnlock(block);
    GlobalFree(block);
    return mime;
  }

  std::string SavedInFile(IMessage* message) {
    const fs::path file = root.path() / "saved.eml";
    EXPECT_EQ(connect->SaveToEML(message, platform::FromFsPath(file)), S_OK);
    // The saved mail must be readable and writable by its owner and by no one else, exactly mode
    // 0600.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(SaveToEmlTest, AnExportedMessageReimportsWithWhatItsReaderSaw) {
  const struct {
    const char* name;
    const char* corpus;  // a real message file; null: the generated message
  } cases[] = {{"generated, every kind of recipient", nullptr},
               {"three picture attachments", "attachmentFiles.msg"},
               {"a message inside a message", "msgInMsg.msg"},
               {"CJK text", "Hello +CJK.msg"},
               {"sent item", "sent.msg"}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    const GUID id = t.corpus ? Import(t.corpus) : GenerateWithRecipients();
    ComPtr<IMessage> message = OpenMessage(id);
    // The expected side is read from the store and not from the exported text, so an error made in
    // writing cannot hide on both sides.
    const Seen original = SeenOf(Stored(id));
    const Seen fromMemory = SeenOf(Reimported(SavedInMemory(message.get())));
    const Seen fromFile = SeenOf(Reimported(SavedInFile(message.get())));
    // Compared field by field so that a failure names the part that was lost. The file needs only
    // one comparison, with the result from memory, since that has been checked against the
    // original.
    EXPECT_EQ(fromMemory.subject, original.subject);
    EXPECT_EQ(fromMemory.senderName, original.senderName);
    EXPECT_EQ(fromMemory.senderAddress, original.senderAddress);
    EXPECT_EQ(fromMemory.recipients, original.recipients);
    EXPECT_EQ(fromMemory.body, original.body);
    EXPECT_EQ(fromMemory.attachments, original.attachments);
    EXPECT_EQ(fromMemory.embedded, original.embedded);
    EXPECT_EQ(fromFile, fromMemory);
  }
}

TEST_F(SaveToEmlTest, TextPartsAreQuotedPrintableAndNothingIsWrittenForAFailedSave) {
  ComPtr<IMessage> message = OpenMessage(GenerateWithRecipients());
  const std::string mime = SavedInMemory(message.get());
  EXPECT_NE(mime.find("Content-Transfer-Encoding: quoted-printable"), std::string::npos) << mime;
  // The hidden recipient has to survive the export, or the reimported list would be one short.
  EXPECT_NE(mime.find("Bcc: "), std::string::npos);
  EXPECT_NE(mime.find("\r\n"), std::string::npos);

  // A folder stands where the file is to go: refused, and the block given stays the caller's.
  const fs::path taken = root.path() / "taken.eml";
  // A directory of that name makes the file impossible to create, which brings about a failed save
  // without touching permissions.
  fs::create_directory(taken);
  EXPECT_TRUE(FAILED(connect->SaveToEML(message.get(), platform::FromFsPath(taken))));
  EXPECT_TRUE(fs::is_directory(taken));
  // Four bytes, so that a block resized by the failed call would be noticed. The size check and
  // the release afterwards both depend on the handle still belonging to the test.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4);
  EXPECT_TRUE(FAILED(connect->SaveToEML(nullptr, block)));
  EXPECT_EQ(GlobalSize(block), 4u);
  GlobalFree(block);
}

}  // namespace
}  // namespace capturetest

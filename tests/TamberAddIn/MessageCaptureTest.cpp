// Capture of messages of a mail profile into records of the batch: their fields, flags, data and
// estimate; the message data read back as the original message; stamps, stops, failures of the
// object model and of the store, and freeing the batch.
#include <sys/wait.h>
#include <unistd.h>

#include "tests/TamberAddIn/CaptureFixture.h"

namespace capturetest {
namespace {

constexpr const char16_t* kFolderPath = u"Personal Folders\\Inbox";
constexpr const char16_t* kMarker = u"16ABE68005874995A8CC062DDC6EFE71";
constexpr ULONG kImportanceBits =
    TAMBER_FLAG_IMPORTANCE_LOW | TAMBER_FLAG_IMPORTANCE_NORMAL | TAMBER_FLAG_IMPORTANCE_HIGH;

std::string Narrow(const CString& text) {
  std::string out;
  for (const char16_t* p = text.GetString(); *p; ++p) out += *p < 0x80 ? char(*p) : '?';
  return out;
}

bool Contains(const CString& text, const char16_t* part) {
  return std::u16string_view(text.GetString()).find(part) != std::u16string_view::npos;
}

using CaptureTest = CaptureFixture;

struct CaptureCase {
  const char* name;
  const char* corpusFile;  // null: a generated message
  std::vector<std::pair<ULONG, std::u16string>> texts;
  std::vector<std::pair<ULONG, std::string>> binaries;
  std::vector<std::pair<ULONG, LONG>> numbers;
  std::vector<AttachmentSpec> attachments;
  BOOL bCompress, bSecure;
  ULONG flags;      // expected
  ULONG flagsMask;  // the bits compared (a corpus message's importance is its own)
  const char16_t* bodyPart;
  bool plainBodyKept;  // the saved copy keeps PR_BODY_W
};

TEST_F(CaptureTest, RecordsCarryFieldsFlagsAndTheOriginalMessage) {
  const std::string html = "<html><body><p>Hello <b>bold</b> world</p></body></html>";
  const AttachmentSpec big{u"big.bin", u"", u"", 1200 * 1024};
  const ULONG all = 0xFFFFFFFFu;
  const ULONG archiveBits = all & ~kImportanceBits;
  const std::vector<CaptureCase> cases = {
      {"plain text only, earlier stamp",
       nullptr,
       {{PR_SUBJECT_W, u"Plain note"},
        {PR_BODY_W, u"Plain words only"},
        {0x0042001F, u"Jane Doe"},
        {0x0065001F, u"jane@example.org"},
        {0, u"AN-EARLIER-ARCHIVE"}},
       {},
       {{kImportance, 1}},
       {},
       TRUE,
       FALSE,
       TAMBER_FLAG_ZIPPED | TAMBER_FLAG_IMPORTANCE_NORMAL,
       all,
       u"Plain words only",
       true},
      {"HTML only, no importance, secured",
       nullptr,
       {{PR_SUBJECT_W, u"Html note"}},
       {{PR_HTML, html}},
       {},
       {},
       TRUE,
       TRUE,
       TAMBER_FLAG_ZIPPED | TAMBER_FLAG_SECURED | TAMBER_FLAG_IMPORTANCE_NORMAL,
       all,
       u"Hello bold world",
       false},
      {"importance 7, compression off, secured",
       nullptr,
       {{PR_SUBJECT_W, u"Seven"}, {PR_BODY_W, u"seven"}},
       {},
       {{kImportance, 7}},
       {},
       FALSE,
       TRUE,
       TAMBER_FLAG_ZIPPED | TAMBER_FLAG_SECURED | TAMBER_FLAG_IMPORTANCE_NORMAL,
       all,
       u"seven",
       true},
      {"importance 0, compression off, unsecured",
       nullptr,
       {{PR_SUBJECT_W, u"Low"}, {PR_BODY_W, u"low"}},
       {},
       {{kImportance, 0}},
       {},
       FALSE,
       FALSE,
       TAMBER_FLAG_IMPORTANCE_LOW,
       all,
       u"low",
       true},
      {"importance 2 with an attachment",
       nullptr,
       {{PR_SUBJECT_W, u"High"}, {PR_BODY_W, u"high"}},
       {},
       {{kImportance, 2}},
       {{u"report.pdf", u"REPORT.PDF", u"Report", 3000}},
       TRUE,
       FALSE,
       TAMBER_FLAG_ZIPPED | TAMBER_FLAG_HAS_ATTACHMENTS | TAMBER_FLAG_IMPORTANCE_HIGH,
       all,
       u"high",
       true},
      {"larger than 1 MiB, secured",
       nullptr,
       {{PR_SUBJECT_W, u"Large"}, {PR_BODY_W, u"large"}},
       {},
       {},
       {big},
       TRUE,
       TRUE,
       TAMBER_FLAG_ZIPPED | TAMBER_FLAG_SECURED | TAMBER_FLAG_HAS_ATTACHMENTS |
           TAMBER_FLAG_IMPORTANCE_NORMAL,
       all,
       u"large",
       true},
      {"larger than 1 MiB, compression off",
       nullptr,
       {{PR_SUBJECT_W, u"Large plain"}, {PR_BODY_W, u"large plain"}},
       {},
       {{kImportance, 1}},
       {big},
       FALSE,
       FALSE,
       TAMBER_FLAG_HAS_ATTACHMENTS | TAMBER_FLAG_IMPORTANCE_NORMAL,
       all,
       u"large plain",
       true},
      {"corpus RTF body", "test1.msg", {}, {}, {}, {}, TRUE, TRUE,
       TAMBER_FLAG_ZIPPED | TAMBER_FLAG_SECURED, archiveBits, nullptr, false},
      {"corpus attachments", "attachmentFiles.msg", {}, {}, {}, {}, TRUE, FALSE,
       TAMBER_FLAG_ZIPPED | TAMBER_FLAG_HAS_ATTACHMENTS, archiveBits, nullptr, false},
      {"corpus embedded message", "msgInMsg.msg", {}, {}, {}, {}, FALSE, FALSE,
       TAMBER_FLAG_HAS_ATTACHMENTS, archiveBits, nullptr, false},
  };
  const fs::path temp = platform::PrivateTempFolder();
  for (CaptureCase c : cases) {
    SCOPED_TRACE(c.name);
    SetSecurity(c.bSecure, c.bCompress);
    for (auto& [tag, text] : c.texts)
      if (tag == 0) tag = connect->m_ulPropGuidTag;
    const GUID id = c.corpusFile ? Import(c.corpusFile)
                                 : Generate(c.texts, c.binaries, c.numbers, c.attachments);
    const MessageData original = Stored(id);
    ComPtr<IMessage> message = OpenMessage(id);
    connect->FreeMailsVector();

    ASSERT_EQ(connect->CaptureAndStamp(message.get(), kArchiveGUID, kFolderPath), 1);
    ASSERT_EQ(connect->m_MailsVector.size(), 1u);
    const MAIL_INFO& record = connect->m_MailsVector[0];
    EXPECT_FALSE(fs::exists(temp / "msg.tmp"));

    EXPECT_EQ(record.MessageID, -1);
    EXPECT_TRUE(record.DBFilePath.IsEmpty());
    EXPECT_EQ(record.pMessage, message.get());
    EXPECT_EQ(std::u16string(record.FolderPath.GetString()), kFolderPath);
    EXPECT_EQ(record.Flags & c.flagsMask, c.flags) << std::hex << record.Flags;
    const ULONG importance = record.Flags & kImportanceBits;
    EXPECT_TRUE(importance == TAMBER_FLAG_IMPORTANCE_LOW ||
                importance == TAMBER_FLAG_IMPORTANCE_NORMAL ||
                importance == TAMBER_FLAG_IMPORTANCE_HIGH);
    if (c.bodyPart) EXPECT_TRUE(Contains(record.Body, c.bodyPart)) << Narrow(record.Body);
    if (!c.corpusFile) {
      EXPECT_EQ(record.Attachments.size(), c.attachments.size());
      EXPECT_EQ(std::u16string(record.Subject.GetString()), c.texts[0].second);
    }
    const bool hasAttach = (record.Flags & TAMBER_FLAG_HAS_ATTACHMENTS) != 0;
    EXPECT_EQ(Contains(record.IndexSubject, kMarker), hasAttach);
    EXPECT_TRUE(Contains(record.IndexText, record.IndexSubject));
    EXPECT_TRUE(Contains(record.IndexText, record.Body));
    if (!record.SenderMail.IsEmpty())
      EXPECT_TRUE(Contains(record.IndexText, record.SenderMail));
    LPSPropValue size = nullptr;
    ASSERT_EQ(HrGetOneProp(message.get(), PR_MESSAGE_SIZE, &size), S_OK);
    EXPECT_EQ(record.MessageSize, size->Value.ul);
    MAPIFreeBuffer(size);

    // The data: the compound file itself, or a container of it under the entry id's name.
    std::u16string entryName;
    const std::vector<BYTE> compound = CompoundFileOf(record, &entryName);
    const std::vector<BYTE> signature = {0xD0, 0xCF, 0x11, 0xE0};
    ASSERT_GE(compound.size(), 4u);
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), compound.begin()));
    if (record.Flags & TAMBER_FLAG_ZIPPED)
      EXPECT_EQ(entryName, HexText(store->EntryIdOf(EntryKind::Message, id)) + u".msg");
    else
      EXPECT_EQ(DataOf(record), compound);

    MessageData copy;
    NamedPropertyMap copyNames;
    ReadCopy(root.path() / "copy.msg", compound, copy, copyNames);
    std::set<ULONG> leftOut = {PROP_ID(PR_ACCESS),
                               PROP_ID(PR_RTF_SYNC_BODY_COUNT),
                               PROP_ID(PR_RTF_SYNC_BODY_CRC),
                               PROP_ID(PR_RTF_SYNC_BODY_TAG_W),
                               PROP_ID(PR_RTF_SYNC_PREFIX_COUNT),
                               PROP_ID(PR_RTF_SYNC_TRAILING_COUNT),
                               PROP_ID(connect->m_ulPropGuidTag),
                               PROP_ID(connect->m_ulPropInfoTag)};
    const bool plainBodyKept = c.corpusFile ? !(original.props.count(PROP_ID(PR_RTF_COMPRESSED)) ||
                                                original.props.count(PROP_ID(PR_HTML)))
                                            : c.plainBodyKept;
    if (!plainBodyKept) leftOut.insert(PROP_ID(PR_BODY_W));
    ExpectCopyCarries(original, copy, copyNames, leftOut);
    if (plainBodyKept && original.props.count(PROP_ID(PR_BODY_W)))
      EXPECT_TRUE(copy.props.count(PROP_ID(PR_BODY_W)));
  }
}

}  // namespace
}  // namespace capturetest

// Capture of messages of a mail profile into records of the batch: their fields, flags, data and
// estimate; the message data read back as the original message; stamps, stops, failures of the
// object model and of the store, and freeing the batch.
#include "Platform/Mapi/StoreMessage.h"
#include "tests/Support/SevenZip.h"
#include "tests/TamberAddIn/CaptureFixture.h"

namespace capturetest {
namespace {
using namespace std::string_literals;

constexpr const char16_t* kFolderPath = u"Personal Folders\\Inbox";
// Expected in the index subject of a record exactly when the message has attachments.
constexpr const char16_t* kMarker = u"16ABE68005874995A8CC062DDC6EFE71";
constexpr ULONG kImportanceBits =
    TAMBER_FLAG_IMPORTANCE_LOW | TAMBER_FLAG_IMPORTANCE_NORMAL | TAMBER_FLAG_IMPORTANCE_HIGH;

// Stops at the first NUL and turns characters outside ASCII into '?'. The archive key and the
// entry name pass through it on their way to the 7-Zip test, so both have to be ASCII to arrive
// unchanged.
std::string Narrow(const CString& text) {
  std::string out;
  for (const char16_t* p = text.GetString(); *p; ++p) out += *p < 0x80 ? char(*p) : '?';
  return out;
}

// Compares up to the first NUL of either text; an empty |part| counts as found.
bool Contains(const CString& text, const char16_t* part) {
  return std::u16string_view(text.GetString()).find(part) != std::u16string_view::npos;
}

using CaptureTest = CaptureFixture;

// A message of the table: a corpus file, or one generated from these properties.
struct MessageSpec {
  // When set, the message is imported from this file and the lists below are not used to build it.
  const char* corpusFile = nullptr;
  // Applied in order. Entry 0 must be the subject, because the record's subject is compared with
  // it.
  std::vector<std::pair<ULONG, std::u16string>> texts = {};
  std::vector<std::pair<ULONG, std::string>> binaries = {};
  std::vector<std::pair<ULONG, LONG>> numbers = {};
  std::vector<AttachmentSpec> attachments = {};
};

// One row of the table: the message, the archive's settings and what the record must show. |flags|
// is compared for equality after masking, so it may hold no bit outside |flagsMask|, and an
// unexpected bit inside the mask fails the row.
struct CaptureCase {
  const char* name;
  MessageSpec message;
  BOOL bCompress = TRUE;
  BOOL bSecure = FALSE;
  ULONG flags = 0;                // expected
  ULONG flagsMask = 0xFFFFFFFFu;  // the bits compared (a corpus message's importance is its own)
  const char16_t* bodyPart = nullptr;
  bool plainBodyKept = true;  // the saved copy keeps PR_BODY_W
};

// Takes each row through the whole path: store the message, capture it, complete the record's
// texts, unpack its data and read that back as a message to compare with the stored original. Rows
// run against the same connect object, so each pass sets the options anew and empties the batch
// before it captures.
TEST_F(CaptureTest, RecordsCarryFieldsFlagsAndTheOriginalMessage) {
  const std::string html = "<html><body><p>Hello <b>bold</b> world</p></body></html>";
  // 1200 KiB is 1'228'800 bytes, above the 1'048'576 of 1 MiB, so these rows take the route
  // through the temporary file.
  const AttachmentSpec big{u"big.bin", u"", u"", 1200 * 1024};
  // Leaves the importance bits of corpus messages out of the exact comparison; a separate check
  // below still wants one of the three set.
  const ULONG archiveBits = ~kImportanceBits;
  // The rows pin two rules. The zipped flag is expected when compression or security is on, so a
  // secured record is a container even with compression off. Importance 0 counts as low and 2 as
  // high, while 1, an odd value such as 7, or none at all counts as normal.
  constexpr ULONG kZipped = TAMBER_FLAG_ZIPPED, kSecured = TAMBER_FLAG_SECURED,
                  kAttach = TAMBER_FLAG_HAS_ATTACHMENTS, kLow = TAMBER_FLAG_IMPORTANCE_LOW,
                  kNormal = TAMBER_FLAG_IMPORTANCE_NORMAL, kHigh = TAMBER_FLAG_IMPORTANCE_HIGH;
  // Text 0 of a generated message is its subject; tag 0 stands for the stamp's tag.
  const std::vector<CaptureCase> cases = {
      {.name = "plain text only, stamped by an earlier archive",
       .message = {.texts = {{PR_SUBJECT_W, u"Plain note"},
                             {PR_BODY_W, u"Plain words only"},
                             {0x0042001F, u"Jane Doe"},
                             {0x0065001F, u"jane@example.org"},
                             {0, u"AN-EARLIER-ARCHIVE"}},
                   .numbers = {{kImportance, 1}}},
       .flags = kZipped | kNormal,
       .bodyPart = u"Plain words only"},
      {.name = "plain body with text after a NUL",
       .message = {.texts = {{PR_SUBJECT_W, u"Contract"},
                             {PR_BODY_W,
                              u"first half\r\n\0second half: the contract number is 4711"s}}},
       .flags = kZipped | kNormal,
       .bodyPart = u"first half"},
      {.name = "HTML only, no importance, secured",
       .message = {.texts = {{PR_SUBJECT_W, u"Html note"}}, .binaries = {{PR_HTML, html}}},
       .bSecure = TRUE,
       .flags = kZipped | kSecured | kNormal,
       .bodyPart = u"Hello bold world",
       .plainBodyKept = false},
      {.name = "importance 7, compression off, secured",
       .message = {.texts = {{PR_SUBJECT_W, u"Seven"}, {PR_BODY_W, u"seven"}},
                   .numbers = {{kImportance, 7}}},
       .bCompress = FALSE,
       .bSecure = TRUE,
       .flags = kZipped | kSecured | kNormal,
       .bodyPart = u"seven"},
      {.name = "importance 0, compression off, unsecured",
       .message = {.texts = {{PR_SUBJECT_W, u"Low"}, {PR_BODY_W, u"low"}},
                   .numbers = {{kImportance, 0}}},
       .bCompress = FALSE,
       .flags = kLow,
       .bodyPart = u"low"},
      {.name = "importance 2 with an attachment",
       .message = {.texts = {{PR_SUBJECT_W, u"High"}, {PR_BODY_W, u"high"}},
                   .numbers = {{kImportance, 2}},
                   .attachments = {{u"report.pdf", u"REPORT.PDF", u"Report", 3000}}},
       .flags = kZipped | kAttach | kHigh,
       .bodyPart = u"high"},
      {.name = "larger than 1 MiB, secured",
       .message = {.texts = {{PR_SUBJECT_W, u"Large"}, {PR_BODY_W, u"large"}},
                   .attachments = {big}},
       .bSecure = TRUE,
       .flags = kZipped | kSecured | kAttach | kNormal,
       .bodyPart = u"large"},
      {.name = "larger than 1 MiB, compression off",
       .message = {.texts = {{PR_SUBJECT_W, u"Large plain"}, {PR_BODY_W, u"large plain"}},
                   .numbers = {{kImportance, 1}},
                   .attachments = {big}},
       .bCompress = FALSE,
       .flags = kAttach | kNormal,
       .bodyPart = u"large plain"},
      {.name = "corpus RTF body",
       .message = {.corpusFile = "test1.msg"},
       .bSecure = TRUE,
       .flags = kZipped | kSecured,
       .flagsMask = archiveBits},
      {.name = "corpus attachments",
       .message = {.corpusFile = "attachmentFiles.msg"},
       .flags = kZipped | kAttach,
       .flagsMask = archiveBits},
      {.name = "corpus embedded message",
       .message = {.corpusFile = "msgInMsg.msg"},
       .bCompress = FALSE,
       .flags = kAttach,
       .flagsMask = archiveBits},
  };
  const fs::path temp = platform::PrivateTempFolder();
  // The row is copied because its placeholder tag 0 is overwritten below; the table itself is
  // const.
  for (CaptureCase c : cases) {
    SCOPED_TRACE(c.name);
    SetSecurity(c.bSecure, c.bCompress);
    MessageSpec& m = c.message;
    // The stamp's tag is known only at run time, from the connect object, so the table cannot hold
    // it.
    for (auto& [tag, text] : m.texts)
      if (tag == 0) tag = connect->m_ulPropGuidTag;
    const GUID id = m.corpusFile ? Import(m.corpusFile)
                                 : Generate(m.texts, m.binaries, m.numbers, m.attachments);
    // Read before the capture, so that the comparison at the end has the message as it was without
    // the new stamp.
    const MessageData original = Stored(id);
    for (const auto& [tag, text] : m.texts) {  // as the store holds them, NULs and all
      // MAPI uses property ids from 0x8000 up for named properties; only the fixed ones below that
      // are checked here.
      if (PROP_ID(tag) < 0x8000) {
        EXPECT_EQ(UnicodeOf(original.props.at(PROP_ID(tag))), text);
      }
    }
    ComPtr<IMessage> message = OpenMessage(id);
    // Drops the record of the row before, so the size check and index 0 below refer to this row's
    // message.
    connect->FreeMailsVector();

    ASSERT_EQ(connect->CaptureAndStamp(message.get(), kArchiveGUID, kFolderPath), 1);
    ASSERT_EQ(connect->m_MailsVector.size(), 1u);
    MAIL_INFO& record = connect->m_MailsVector[0];
    // Has to run before the body and index text are compared, as capture and the completion of
    // these texts are separate steps.
    CConnect::CompleteRecordText(record);
    // Holds for small and large rows alike: the temporary file of a large message must be gone
    // once the capture returns.
    EXPECT_FALSE(fs::exists(temp / "msg.tmp"));

    EXPECT_EQ(record.MessageID, -1);
    EXPECT_TRUE(record.DBFilePath.IsEmpty());
    EXPECT_EQ(record.pMessage, message.get());
    EXPECT_EQ(std::u16string(record.FolderPath.GetString()), kFolderPath);
    EXPECT_EQ(record.Flags & c.flagsMask, c.flags) << std::hex << record.Flags;
    // Equality with a single flag rules out both no importance bit and two at once, which the
    // masked comparison would miss for corpus messages.
    const ULONG importance = record.Flags & kImportanceBits;
    EXPECT_TRUE(importance == TAMBER_FLAG_IMPORTANCE_LOW ||
                importance == TAMBER_FLAG_IMPORTANCE_NORMAL ||
                importance == TAMBER_FLAG_IMPORTANCE_HIGH);
    if (c.bodyPart) {
      EXPECT_TRUE(Contains(record.Body, c.bodyPart)) << Narrow(record.Body);
    }
    if (!m.corpusFile) {
      EXPECT_EQ(record.Attachments.size(), m.attachments.size());
      EXPECT_EQ(std::u16string(record.Subject.GetString()), m.texts[0].second);
    }
    const bool hasAttach = (record.Flags & TAMBER_FLAG_HAS_ATTACHMENTS) != 0;
    // Checked in both directions: the marker must be there with attachments and must be missing
    // without them.
    EXPECT_EQ(Contains(record.IndexSubject, kMarker), hasAttach);
    EXPECT_TRUE(Contains(record.IndexText, record.IndexSubject));
    EXPECT_TRUE(Contains(record.IndexText, record.Body));
    if (!record.SenderMail.IsEmpty()) {
      EXPECT_TRUE(Contains(record.IndexText, record.SenderMail));
    }
    LPSPropValue size = nullptr;
    // Asked of the open message after the capture, so the record is compared with the size that
    // this same object reports.
    ASSERT_EQ(HrGetOneProp(message.get(), PR_MESSAGE_SIZE, &size), S_OK);
    EXPECT_EQ(record.MessageSize, size->Value.ul);
    MAPIFreeBuffer(size);

    // The data: the compound file itself, or a container of it under the entry id's name.
    std::u16string entryName;
    // Gives the compound file whether or not the record wraps it in a container; |entryName|
    // matters only for a container.
    const std::vector<BYTE> compound = CompoundFileOf(record, &entryName);
    const std::vector<BYTE> signature = {0xD0, 0xCF, 0x11, 0xE0};
    // std::equal takes its length from the signature, so the data must hold at least four bytes
    // before they are compared.
    ASSERT_GE(compound.size(), 4u);
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), compound.begin()));
    if (record.Flags & TAMBER_FLAG_ZIPPED)
      EXPECT_EQ(entryName, HexText(store->EntryIdOf(EntryKind::Message, id)) + u".msg");
    else
      EXPECT_EQ(DataOf(record), compound);

    MessageData copy;
    NamedPropertyMap copyNames;
    ReadCopy(root.path() / "copy.msg", compound, copy, copyNames);
    // Exceptions for the comparison with the original: the access rights, the RTF synchronisation
    // values and the two properties whose tags the connect object holds. The stamp is among them
    // because capture sets it anew, so an earlier archive's value must not be expected in the
    // copy.
    std::set<ULONG> leftOut = {PROP_ID(PR_ACCESS),
                               PROP_ID(PR_RTF_SYNC_BODY_COUNT),
                               PROP_ID(PR_RTF_SYNC_BODY_CRC),
                               PROP_ID(PR_RTF_SYNC_BODY_TAG_W),
                               PROP_ID(PR_RTF_SYNC_PREFIX_COUNT),
                               PROP_ID(PR_RTF_SYNC_TRAILING_COUNT),
                               PROP_ID(connect->m_ulPropGuidTag),
                               PROP_ID(connect->m_ulPropInfoTag)};
    // A generated row states the answer itself. For a corpus file it follows from the stored
    // message: the plain body is expected in the copy only if there is neither an RTF nor an HTML
    // body beside it.
    const bool plainBodyKept = m.corpusFile ? !(original.props.count(PROP_ID(PR_RTF_COMPRESSED)) ||
                                                original.props.count(PROP_ID(PR_HTML)))
                                            : c.plainBodyKept;
    if (!plainBodyKept) leftOut.insert(PROP_ID(PR_BODY_W));
    ExpectCopyCarries(original, copy, copyNames, leftOut);
    // Asks for the plain body by name, so its loss is reported even if the general comparison is
    // changed.
    if (plainBodyKept && original.props.count(PROP_ID(PR_BODY_W))) {
      EXPECT_TRUE(copy.props.count(PROP_ID(PR_BODY_W)));
    }
  }
}

using tamber::test::FindSevenZip;
using tamber::test::RunTool;

// Checks the container with an independent program, so that an error shared by the project's own
// writer and reader cannot hide. The test is skipped where the tool is not installed.
TEST_F(CaptureTest, SecuredContainerOpensWithSevenZipAndTheArchiveKeyOnly) {
  const std::string tool = FindSevenZip();
  if (tool.empty()) GTEST_SKIP() << "7-Zip is not installed";
  SetSecurity(TRUE, TRUE);
  const GUID id = Import("attachmentFiles.msg");
  ComPtr<IMessage> message = OpenMessage(id);
  ASSERT_EQ(connect->CaptureAndStamp(message.get(), kArchiveGUID, kFolderPath), 1);
  const fs::path container = root.path() / "container.zip";
  {
    const std::vector<BYTE> data = DataOf(connect->m_MailsVector[0]);
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before 7-Zip opens it.
    std::ofstream(container, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
  }
  const std::string key = "-p" + Narrow(kKey);
  // A wrong key must make the tool's test command end with a non-zero code; otherwise the entry
  // would be readable without the archive's key.
  EXPECT_NE(RunTool({tool, "t", "-pWrongKey", container.string()}), 0);
  // The answer -y to any question keeps the tool from waiting for input, and -o takes its folder
  // without a space.
  ASSERT_EQ(
      RunTool({tool, "x", "-y", key, "-o" + (root.path() / "out").string(), container.string()}),
      0);
  const std::u16string entry = HexText(store->EntryIdOf(EntryKind::Message, id)) + u".msg";
  // The entry is named after the hexadecimal entry id of the message, so the expected path can be
  // worked out without listing the container.
  const fs::path extracted = root.path() / "out" / Narrow(entry.c_str());
  ASSERT_TRUE(fs::exists(extracted));
  MessageData copy;
  NamedPropertyMap names;
  ASSERT_EQ(ReadMessageFile(extracted, copy, names), S_OK);
  const MessageData original = Stored(id);
  std::set<ULONG> leftOut = {PROP_ID(PR_ACCESS),
                             PROP_ID(PR_RTF_SYNC_BODY_COUNT),
                             PROP_ID(PR_RTF_SYNC_BODY_CRC),
                             PROP_ID(PR_RTF_SYNC_BODY_TAG_W),
                             PROP_ID(PR_RTF_SYNC_PREFIX_COUNT),
                             PROP_ID(PR_RTF_SYNC_TRAILING_COUNT)};
  // The same rule as for corpus files in the table test: beside an RTF or HTML body the plain one
  // is not expected in the copy.
  if (original.props.count(PROP_ID(PR_RTF_COMPRESSED)) || original.props.count(PROP_ID(PR_HTML)))
    leftOut.insert(PROP_ID(PR_BODY_W));
  ExpectCopyCarries(original, copy, names, leftOut);
}

// A failed read of the HTML body costs the message only that body: the capture still returns 1,
// the record falls back to the plain text and the counter goes up by one.
TEST_F(CaptureTest, UnreadableHtmlBodyIsCountedAndTheMessageArchivedWithItsPlainBody) {
  const GUID id = Generate({{PR_SUBJECT_W, u"Broken"}, {PR_BODY_W, u"the plain words"}},
                           {{PR_HTML, "<p>the html words</p>"}}, {});
  ComPtr<IMessage> message = OpenMessage(id);
  // One capture uses the fault up, which the second message proves: its HTML is read and the
  // counter stays at 1.
  MapiFaults::Arm(FaultPoint::HtmlBody, E_FAIL);
  ASSERT_EQ(connect->CaptureAndStamp(message.get(), kArchiveGUID, kFolderPath), 1);
  EXPECT_EQ(connect->m_nUnreadableHTMLBodies, 1);
  ASSERT_EQ(connect->m_MailsVector.size(), 1u);
  CConnect::CompleteRecordText(connect->m_MailsVector[0]);
  EXPECT_EQ(std::u16string(connect->m_MailsVector[0].Body.GetString()), u"the plain words");
  EXPECT_TRUE(Contains(connect->m_MailsVector[0].IndexText, u"the plain words"));
  // A later message reads its HTML body again.
  ComPtr<IMessage> next = OpenMessage(Generate({}, {{PR_HTML, "<p>fine</p>"}}, {}));
  ASSERT_EQ(connect->CaptureAndStamp(next.get(), kArchiveGUID, kFolderPath), 1);
  // Index 1, since the batch was not emptied after the first message.
  CConnect::CompleteRecordText(connect->m_MailsVector[1]);
  EXPECT_EQ(std::u16string(connect->m_MailsVector[1].Body.GetString()), u"fine");
  EXPECT_EQ(connect->m_nUnreadableHTMLBodies, 1);
}

// The stamp is a condition of the capture. When it cannot be written the result is 0, and neither
// the batch nor its size estimate changes, so nothing is archived that a later run could not
// recognise by its stamp.
TEST_F(CaptureTest, MessageWhoseStampCannotBeSetIsNotCaptured) {
  const GUID id = Generate({{PR_SUBJECT_W, u"Read only"}, {PR_BODY_W, u"text"}}, {}, {});
  ComPtr<IMessage> readOnly;
  // The false argument opens the message without write access, so setting the stamp on it fails.
  ASSERT_EQ(StoreMessage::Open(store, id, inbox, false, readOnly.Out()), S_OK);
  EXPECT_EQ(connect->CaptureAndStamp(readOnly.get(), kArchiveGUID, kFolderPath), 0);
  EXPECT_TRUE(connect->m_MailsVector.empty());
  EXPECT_EQ(connect->m_dwMailsVectorSize, 0u);
  // No stamp tag (the store's names were not looked up): not captured either.
  ComPtr<IMessage> writable = OpenMessage(id);
  // The message itself is writable this time, so the missing tag alone accounts for the result 0.
  connect->m_ulPropGuidTag = 0;
  EXPECT_EQ(connect->CaptureAndStamp(writable.get(), kArchiveGUID, kFolderPath), 0);
  EXPECT_TRUE(connect->m_MailsVector.empty());
}

// Capture sets the stamp on the open object and leaves saving to its caller. A message that is
// captured but not saved afterwards therefore stays unstamped in the store.
TEST_F(CaptureTest, StampStaysInTheOpenMessageUntilItIsSaved) {
  const GUID id = Generate({{PR_SUBJECT_W, u"Stamped"}, {PR_BODY_W, u"text"}}, {}, {});
  ComPtr<IMessage> message = OpenMessage(id);
  ASSERT_EQ(connect->CaptureAndStamp(message.get(), kArchiveGUID, kFolderPath), 1);
  LPSPropValue stamp = nullptr;
  ASSERT_EQ(HrGetOneProp(message.get(), connect->m_ulPropGuidTag, &stamp), S_OK);
  EXPECT_EQ(std::u16string(stamp->Value.lpszW), kArchiveGUID);
  MAPIFreeBuffer(stamp);
  // Released unsaved, the stored message carries no stamp.
  connect->FreeMailsVector();
  // The batch held a reference of its own, released just before. This drops the test's reference,
  // and the unsaved change goes with the object.
  message.Reset();
  EXPECT_EQ(Stored(id).props.count(PROP_ID(connect->m_ulPropGuidTag)), 0u);
}

// Calls the inner step directly, without the stamping around it. A stop gives the result 2,
// distinct from 1 for a message appended and 0 for one not captured.
TEST_F(CaptureTest, StopAfterTheSaveAppendsNothingAndLeavesNoTemporaryFile) {
  // The first attachment takes the message past 1 MiB and so through the temporary file. The
  // second has only a display name, so the estimate counts the seven characters of "big.bin" and
  // the four of "Note".
  const GUID id = Generate({{PR_SUBJECT_W, u"Large"}}, {}, {},
                           {{u"big.bin", u"", u"", 1200 * 1024}, {u"", u"", u"Note", 10}});
  ComPtr<IMessage> message = OpenMessage(id);
  connect->m_bActiveManualRun = TRUE;
  // Set before the call, so the stop is already pending when the message is worked on.
  connect->m_bStopManualRun = TRUE;
  EXPECT_EQ(connect->AddMessageToMessagesArray(message.get(), kFolderPath), 2);
  EXPECT_TRUE(connect->m_MailsVector.empty());
  EXPECT_FALSE(fs::exists(platform::PrivateTempFolder() / "msg.tmp"));
  // The attachment terms stay in the estimate: 2 x 7 + 6 and 2 x 4 + 6.
  EXPECT_EQ(connect->m_dwMailsVectorSize, 20u + 14u);
  // A stop of the other kind of run does not count.
  connect->m_bActiveManualRun = FALSE;
  // The manual stop flag is still TRUE here; it must be ignored because the active run is the
  // automatic one, and the message is appended.
  connect->m_bActiveAutoRun = TRUE;
  connect->m_dwMailsVectorSize = 0;
  EXPECT_EQ(connect->AddMessageToMessagesArray(message.get(), kFolderPath), 1);
}

// An archive set to be secured whose key is empty must refuse the message rather than store it
// unencrypted.
TEST_F(CaptureTest, SecuredArchiveWithoutItsKeyStoresNothingInClear) {
  SetSecurity(TRUE, FALSE);
  connect->m_SecurityOptions.strArchiveKey.Empty();
  // 10 bytes keep the message in memory and 1'126'400 bytes send it through the temporary file, so
  // the refusal is tested on both routes.
  for (size_t size : {size_t{10}, size_t{1100 * 1024}}) {
    ComPtr<IMessage> message =
        OpenMessage(Generate({{PR_SUBJECT_W, u"Secret"}}, {}, {}, {{u"a.bin", u"", u"", size}}));
    EXPECT_EQ(connect->CaptureAndStamp(message.get(), kArchiveGUID, kFolderPath), 0);
  }
  EXPECT_TRUE(connect->m_MailsVector.empty());
  // On the large route a leftover file would hold the message in clear.
  EXPECT_FALSE(fs::exists(platform::PrivateTempFolder() / "msg.tmp"));
}

// Tells the two routes apart by blocking one of them. With 921'600 bytes of attachment the small
// message stays below 1 MiB and is captured; with 1'126'400 the large one needs the file and gives
// 0.
TEST_F(CaptureTest, LargeMessagesAreSavedThroughTheTemporaryFileAndSmallOnesInMemory) {
  // A folder where "msg.tmp" would go makes the file save fail: only large messages meet it.
  const fs::path blocker = platform::PrivateTempFolder() / "msg.tmp";
  const GUID small =
      Generate({{PR_SUBJECT_W, u"Small"}}, {}, {}, {{u"a.bin", u"", u"", 900 * 1024}});
  const GUID large =
      Generate({{PR_SUBJECT_W, u"Large"}}, {}, {}, {{u"a.bin", u"", u"", 1100 * 1024}});
  struct Case {
    GUID id;
    int result;
  };
  for (const Case& c : {Case{small, 1}, Case{large, 0}}) {
    // The inner folder keeps the blocker from being empty, so a plain delete of "msg.tmp" before
    // the save cannot clear the way.
    fs::create_directories(blocker / "inside");
    ComPtr<IMessage> message = OpenMessage(c.id);
    EXPECT_EQ(connect->AddMessageToMessagesArray(message.get(), kFolderPath), c.result);
    fs::remove_all(blocker);
  }
  // Only the small message was appended; the failed save left no half-filled record.
  EXPECT_EQ(connect->m_MailsVector.size(), 1u);
}

// The three parts run in this order on purpose: the second points the connect object at another
// store and the third takes its namespace away, and neither is undone, so the appointment has to
// be captured first.
TEST_F(CaptureTest, ItemsTheObjectModelDoesNotResolveOrThatAreNoMailItems) {
  // An appointment is an item without the mail-item interface: captured with an empty body.
  ComPtr<IMessage> appointment = OpenMessage(Import("Friday Lunch.msg"));
  ASSERT_EQ(connect->CaptureAndStamp(appointment.get(), kArchiveGUID, kFolderPath), 1);
  EXPECT_TRUE(connect->m_MailsVector[0].Body.IsEmpty());
  EXPECT_TRUE(connect->m_MailsVector[0].HtmlBody.IsEmpty());
  // The item asked for in another store is not found: the capture ends with the exception code.
  std::shared_ptr<MailStore> other;
  ASSERT_EQ(MailStore::Create(root.path() / "other", u"Other", false, other), S_OK);
  // The message still lies in the fixture's store, so looking it up under this store id must fail.
  connect->m_strCurrentStoreID = HexText(other->StoreEntryId()).c_str();
  ComPtr<IMessage> message = OpenMessage(Generate({{PR_SUBJECT_W, u"x"}}, {}, {}));
  EXPECT_EQ(connect->CaptureAndStamp(message.get(), kArchiveGUID, kFolderPath),
            TAMBER_ERROR_EXCEPTION);
  // Without the namespace nothing is captured.
  connect->m_pMapi.Reset();
  EXPECT_EQ(connect->CaptureAndStamp(message.get(), kArchiveGUID, kFolderPath), 0);
  // The one record is the appointment's; neither failed capture added another.
  EXPECT_EQ(connect->m_MailsVector.size(), 1u);
}

// The name is the first one that is not empty, tried as long file name, short file name, then
// display name. An attachment without any of them is still listed, with an empty name and its
// size.
TEST_F(CaptureTest, AttachmentEntriesAreNamedByTheFirstNameTheyHaveAndABusyTableIsWaitedFor) {
  const GUID id = Generate({{PR_SUBJECT_W, u"Report"}}, {}, {},
                           {{u"long name.txt", u"SHORT.TXT", u"Display", 5},
                            {u"", u"SHORT.TXT", u"Display", 6},
                            {u"", u"", u"Display only", 7},
                            {u"", u"", u"", 8}});
  ComPtr<IMessage> message = OpenMessage(id);
  // The table answers busy three times before it gives its rows, and the capture has to ask again
  // each time.
  MapiFaults::Arm(FaultPoint::AttachmentTableQueryRows, MAPI_E_BUSY, 3);
  ASSERT_EQ(connect->CaptureAndStamp(message.get(), kArchiveGUID, kFolderPath), 1);
  EXPECT_FALSE(MapiFaults::Take(FaultPoint::AttachmentTableQueryRows));  // all three answered
  const MAIL_INFO& record = connect->m_MailsVector[0];
  // In the order in which the attachments were generated, each with a different size, so a mix-up
  // of names and sizes would show.
  const std::vector<std::pair<std::u16string, int>> expected = {
      {u"long name.txt", 5}, {u"SHORT.TXT", 6}, {u"Display only", 7}, {u"", 8}};
  ASSERT_EQ(record.Attachments.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(std::u16string(record.Attachments[i].Name.GetString()), expected[i].first);
    EXPECT_EQ(record.Attachments[i].Size, expected[i].second);
  }
  EXPECT_EQ(std::u16string(record.IndexSubject.GetString()), std::u16string(kMarker) + u" Report");
  // A table that stays busy leaves the message for a later run instead of holding the run.
  MapiFaults::Arm(FaultPoint::AttachmentTableQueryRows, MAPI_E_BUSY, 1000);
  // The capture must give up while the table is still busy, that is, before it has used up the
  // 1000 armed answers.
  EXPECT_EQ(connect->CaptureAndStamp(message.get(), kArchiveGUID, kFolderPath), 0);
  EXPECT_EQ(connect->m_MailsVector.size(), 1u);
}

// Records are copied as the batch grows, and a copy shares the data block and the message pointer.
// Freeing is therefore the work of FreeMailsVector and not of a record's destruction; a record
// that released them itself would leave the other copies with dead handles.
TEST_F(CaptureTest, FreeMailsVectorReleasesEveryMessageAndEmptiesTheBatch) {
  std::vector<ComPtr<IMessage>> messages;
  for (int i = 0; i < 3; ++i) {
    messages.push_back(OpenMessage(Generate({{PR_SUBJECT_W, u"m"}, {PR_BODY_W, u"b"}}, {}, {})));
    ASSERT_EQ(connect->CaptureAndStamp(messages.back().get(), kArchiveGUID, kFolderPath), 1);
  }
  // Growing the batch (its records copied) neither freed a block nor dropped a reference.
  connect->m_MailsVector.shrink_to_fit();
  // GlobalSize gives 0 for a handle that is no longer valid, so a block freed during the copying
  // would show here.
  for (const MAIL_INFO& record : connect->m_MailsVector) EXPECT_GT(GlobalSize(record.hData), 0u);
  for (auto& message : messages) {
    // AddRef returns the new count, which makes it a way to read the count; the Release after it
    // restores the old value.
    EXPECT_EQ(message->AddRef(), 3u);  // ours, the batch's, this one
    message->Release();
  }
  EXPECT_GT(connect->m_dwMailsVectorSize, 0u);
  EXPECT_EQ(connect->FreeMailsVector(), 1);
  EXPECT_TRUE(connect->m_MailsVector.empty());
  EXPECT_EQ(connect->m_dwMailsVectorSize, 0u);
  for (auto& message : messages) {
    // One less than before: the batch's reference is gone, and the test's own is still held.
    EXPECT_EQ(message->AddRef(), 2u);
    message->Release();
  }
}

}  // namespace
}  // namespace capturetest

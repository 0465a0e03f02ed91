// Re-packing of one version-1 message: texts read from the message, the container, the row's
// values and the index texts.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "Common/SQL/StorageResults.h"
#include "Migrator/MessageRepacker.h"
#include "Platform/Win32/GlobalMemory.h"
#include "Platform/ZipEngine/CZipArchive.h"
#include "Platform/ZipEngine/CZipMemFile.h"
#include "tests/Migrator/TestMail.h"
#include "tests/Support/TestRoot.h"

namespace {

using tamber::test::MakeMsgBytes;
using tamber::test::TestMail;

// A row record holding a copy of the bytes in a moveable block, freed with the object.
struct Record {
  CONVERTING_MSG_DATA data;
  explicit Record(const std::vector<std::uint8_t>& bytes) {
    // A moveable block has no fixed address, so it is locked just for the copy and the record
    // keeps the handle.
    data.hMsgData = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(data.hMsgData), bytes.data(), bytes.size());
    GlobalUnlock(data.hMsgData);
    data.dwMsgSize = static_cast<DWORD>(bytes.size());
  }
  ~Record() { GlobalFree(data.hMsgData); }
};

// Entry 0 of a container, extracted with |password| (none when empty); nullopt when it does not
// extract.
std::optional<std::vector<std::uint8_t>> Extract(const CPackedMessage& packed,
                                                 const std::u16string& password,
                                                 std::u16string* name = nullptr) {
  // The memory file works on the container's own bytes, so |packed| must outlive it. The cast only
  // satisfies the parameter type, as the archive is opened read-only.
  CZipMemFile file(const_cast<BYTE*>(packed.Data()), packed.Size(), 0);
  CZipArchive zip;
  try {
    zip.Open(file, CZipArchive::zipOpenReadOnly);
    // A container holds exactly one message, so any other count is treated as a failure to
    // extract.
    if (zip.GetCount() != 1) return std::nullopt;
    if (!password.empty()) zip.SetPassword(password.c_str());
    // The name is read before the extraction, so the caller gets it even if the password then
    // turns out wrong.
    if (name) *name = zip.GetFileInfo(0)->GetFileName().str();
    CZipMemFile out;
    if (!zip.ExtractFile(0, out)) return std::nullopt;
    zip.Close();
    return std::vector<std::uint8_t>(out.GetData(), out.GetData() + out.GetLength());
  } catch (...) {
    // After an exception the archive is closed in the mode meant for that state, and the caller
    // sees the same nullopt as for an extraction that returned false.
    zip.Close(CZipArchive::afAfterException);
    return std::nullopt;
  }
}

std::vector<std::uint8_t> RandomBytes(size_t size) {
  // The fixed seed gives the same bytes in every run, and the standard defines this generator's
  // sequence, so a failure can be repeated anywhere.
  std::mt19937 random(7);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// The limit is 500 UTF-16 units. With 499 letters before it, the pair fills units 500 and 501, and
// a plain cut would leave half a character, so the whole pair goes and 499 units remain. With 498
// letters the pair ends exactly at 500 and stays, while the tail is dropped. A secured message
// gets no summary, whatever its length.
TEST(MessageRepacker, BodySummaryIsCutOnACharacterBoundary) {
  const std::u16string pair = u"\U0001F600";  // one character, two UTF-16 units
  struct Case {
    const char* what;
    std::u16string body;
    BOOL secured;
    std::u16string expected;
  } cases[] = {
      {"700 characters", std::u16string(700, u'x'), FALSE, std::u16string(500, u'x')},
      {"short body kept", u"short", FALSE, u"short"},
      {"secured: no summary", std::u16string(700, u'x'), TRUE, u""},
      {"pair across the cut", std::u16string(499, u'a') + pair + u"tail", FALSE,
       std::u16string(499, u'a')},
      {"pair just inside", std::u16string(498, u'a') + pair + u"tail", FALSE,
       std::u16string(498, u'a') + pair},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CMessageRepacker::GetBodySummary(CString(c.body), c.secured).str(), c.expected)
        << c.what;
  }
}

// The attachment flag puts the marker before the subject, with a blank between them only when
// there is a subject. An empty subject thus gives the bare marker, not one with a trailing blank.
TEST(MessageRepacker, IndexTexts) {
  const std::u16string marker = u"16ABE68005874995A8CC062DDC6EFE71";
  struct Case {
    int flags;
    std::u16string subject;
    std::u16string expected;
  } cases[] = {
      {TAMBER_FLAG_HAS_ATTACHMENTS, u"Report", marker + u" Report"},
      {0, u"Report", u"Report"},
      {TAMBER_FLAG_HAS_ATTACHMENTS, u"", marker},
      {0, u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CMessageRepacker::GetIndexSubject(c.flags, CString(c.subject)).str(), c.expected);
  }
  // An empty body still takes its blank: two blanks between the subject and the To list.
  EXPECT_EQ(
      CMessageRepacker::GetAllIndexData(u"Subj", u"", u"To", u"Cc", u"", u"Ann", u"ann@example.org")
          .str(),
      u"Subj  To Cc  Ann ann@example.org");
  // The database number is the last part of the path and the row follows after a dot: file 12 and
  // row 345 give 12.345.
  EXPECT_EQ(CMessageRepacker::GetDBRowText(u"C:\\archive\\Data\\12", 345).str(), u"12.345");
}

// Bit 0x1 comes out set in each case and 0x10 follows |secured|, whatever the old value held; the
// other bits pass through. So 0x1111 for an unsecured archive loses just 0x10 and becomes 0x1101.
TEST(MessageRepacker, FlagsAreZippedAndFollowTheNewArchive) {
  struct Case {
    int old;
    BOOL secured;
    int expected;
  } cases[] = {
      {0x0, FALSE, 0x1},  // stored unpacked in version 1: packed now
      {0x11, FALSE, 0x1},
      {0x1, TRUE, 0x11},
      {0x100 | 0x100000, TRUE, 0x111 | 0x100000},
      {0x111 | 0x1000, FALSE, 0x101 | 0x1000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CMessageRepacker::GetNewFlags(c.old, c.secured), c.expected) << std::hex << c.old;
  }
}

TEST(MessageRepacker, ContainerOpensWithTheKeyOnlyWhenSecured) {
  tamber::test::TestRoot root;
  TestMail mail;
  mail.body = std::u16string(3000, u'z');
  const auto bytes = MakeMsgBytes(mail);
  Record record(bytes);
  const CString key = u"0123456789ABCDEF0123456789ABCDE";

  CPackedMessage secured;
  ASSERT_EQ(CMessageRepacker::Compress(u"old.msg", key, secured, record.data, TRUE), 1);
  std::u16string name;
  EXPECT_EQ(Extract(secured, key.str(), &name), bytes);
  EXPECT_EQ(name, u"old.msg");
  // A wrong password and a missing one must both fail, which shows that the entry is really
  // encrypted and not merely marked so.
  EXPECT_EQ(Extract(secured, u"wrong key"), std::nullopt);
  EXPECT_EQ(Extract(secured, u""), std::nullopt);

  CPackedMessage plain;
  ASSERT_EQ(CMessageRepacker::Compress(u"", CString(), plain, record.data, FALSE), 1);
  EXPECT_EQ(Extract(plain, u"", &name), bytes);
  EXPECT_EQ(name, u"message.msg");  // a message stored unpacked had no entry name
  // 3000 equal letters shrink well, so a container that is not smaller would mean the message was
  // stored without compression.
  EXPECT_LT(plain.Size(), bytes.size());

  // No key for a secured archive: no container rather than one in clear.
  CPackedMessage keyless;
  // The result 0 and the empty container belong together: a caller that looked at just one of them
  // would still not store the message unencrypted.
  EXPECT_EQ(CMessageRepacker::Compress(u"old.msg", CString(), keyless, record.data, TRUE), 0);
  EXPECT_TRUE(keyless.IsEmpty());
}

TEST(MessageRepacker, ContainerLargerThanTheMessagePlus1024StillBuilds) {
  tamber::test::TestRoot root;
  // Bytes that do not compress, under a long entry name that the headers repeat.
  const auto bytes = RandomBytes(4096);
  Record record(bytes);
  // The name has 704 characters, and a zip archive stores it in the local header and again in the
  // central directory. That is at least 1408 bytes on top of 4096 that do not shrink, so an output
  // buffer of message size plus 1024 would be too small.
  const std::u16string longName = std::u16string(700, u'n') + u".msg";
  CPackedMessage packed;
  ASSERT_EQ(CMessageRepacker::Compress(longName.c_str(), u"0123456789ABCDEF0123456789ABCDE", packed,
                                       record.data, TRUE),
            1);
  EXPECT_GT(packed.Size(), bytes.size() + 1024);
  EXPECT_EQ(Extract(packed, u"0123456789ABCDEF0123456789ABCDE"), bytes);
}

// An attachment's name is the first text present among its long name, short name and display name.
// The four attachments leave out one more each time, down to one without a name, which is still
// listed with its size. The umlauts in the body show that the text is read as Unicode.
TEST(MessageRepacker, ReadsTheTextsTheRowLacks) {
  tamber::test::TestRoot root;
  TestMail mail;
  mail.body = u"Grüße aus Köln";
  mail.cc = u"Carl; Cora";
  mail.bcc = u"Bea";
  mail.deliveryTime = 133500000000000000ull;
  mail.attachments = {{u"Quarterly report.pdf", u"QUARTE~1.PDF", u"Report", 1234},
                      {u"", u"SHORT.TXT", u"Display", 10},
                      {u"", u"", u"Only display", 0},
                      {u"", u"", u"", 5}};
  Record record(MakeMsgBytes(mail));
  MESSAGE_PARTS parts;
  ASSERT_EQ(CMessageRepacker::ReadMsgData(record.data.hMsgData, &parts), 1);
  EXPECT_EQ(parts.Body.str(), mail.body);
  EXPECT_EQ(parts.MailCc.str(), mail.cc);
  EXPECT_EQ(parts.MailBcc.str(), mail.bcc);
  EXPECT_EQ(parts.MessageDT, mail.deliveryTime);
  ASSERT_EQ(parts.Attachments.size(), 4u);
  const std::u16string names[] = {u"Quarterly report.pdf", u"SHORT.TXT", u"Only display", u""};
  const int sizes[] = {1234, 10, 0, 5};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(parts.Attachments[i].Name.str(), names[i]) << i;
    EXPECT_EQ(parts.Attachments[i].Size, sizes[i]) << i;
  }

  // Bytes that are no message give 0 and leave the parts untouched, while a null handle gives -1,
  // so the two failures can be told apart.
  Record notAMessage(RandomBytes(600));
  MESSAGE_PARTS empty;
  EXPECT_EQ(CMessageRepacker::ReadMsgData(notAMessage.data.hMsgData, &empty), 0);
  EXPECT_TRUE(empty.Body.IsEmpty());
  EXPECT_TRUE(empty.Attachments.empty());
  EXPECT_EQ(empty.MessageDT, 0u);
  EXPECT_EQ(CMessageRepacker::ReadMsgData(nullptr, &empty), -1);
}

}  // namespace

// CMsgFile on the project's .msg corpus, opened from a path and from a global memory block, and
// its open/close contract.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <tuple>

#include "Common/MsgFile/CMsgFile.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Win32/GlobalMemory.h"
#include "tests/Support/MsgCorpus.h"
#include "tests/Support/TestRoot.h"

namespace {

namespace fs = std::filesystem;
using tamber::test::CompanionText;
using tamber::test::MsgCorpusDir;
using tamber::test::ReadFileBytes;

std::string Utf8(const CString& text) { return text.ToUtf8(); }

// A moveable block holding `bytes`; freed with the object.
class GlobalBlock {
 public:
  // The handle of a moveable block is not a pointer to its data, so the bytes can be copied in
  // only between GlobalLock and GlobalUnlock.
  explicit GlobalBlock(const std::string& bytes) : m_block(GlobalAlloc(GHND, bytes.size())) {
    void* data = GlobalLock(m_block);
    std::memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(m_block);
  }
  ~GlobalBlock() { GlobalFree(m_block); }
  // A copy would hold the same handle, and both destructors would free it.
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;

  HGLOBAL get() const { return m_block; }
  std::string Bytes() const {
    const char* data = static_cast<const char*>(GlobalLock(m_block));
    // The length comes from GlobalSize, so comparing the result with the original bytes needs a
    // block that reports exactly the size it was allocated with.
    std::string bytes(data, GlobalSize(m_block));
    GlobalUnlock(m_block);
    return bytes;
  }

 private:
  HGLOBAL m_block;
};

// What the archive takes from one message.
struct Reading {
  CString messageClass, subject, senderName, senderAddress, to, cc, bcc, body;
  FILETIME delivery{0, 0};
  bool hasAttach = false;

  bool operator==(const Reading& other) const {
    // FILETIME has no comparison of its own, so its two halves are compared one by one.
    return messageClass == other.messageClass && subject == other.subject &&
           senderName == other.senderName && senderAddress == other.senderAddress &&
           to == other.to && cc == other.cc && bcc == other.bcc && body == other.body &&
           delivery.dwLowDateTime == other.delivery.dwLowDateTime &&
           delivery.dwHighDateTime == other.delivery.dwHighDateTime && hasAttach == other.hasAttach;
  }
};

Reading Read(CMsgFile& msg) {
  Reading r;
  // The results of the string getters are not checked: a getter that fails leaves its text alone,
  // so an absent property stays an empty field and compares equal in two readings.
  msg.GetEmailTagString(PR_MESSAGE_CLASS_W, r.messageClass);
  msg.GetEmailTagString(PR_SUBJECT_W, r.subject);
  msg.GetEmailTagString(PR_SENDER_NAME_W, r.senderName);
  msg.GetEmailTagString(PR_SENDER_EMAIL_ADDRESS_W, r.senderAddress);
  msg.GetEmailTagString(PR_DISPLAY_TO_W, r.to);
  r.cc = msg.GetEmailCc();
  r.bcc = msg.GetEmailBcc();
  r.body = msg.GetEmailBody();
  r.delivery = msg.GetEmailMessageDeliveryTime();
  r.hasAttach = msg.GetEmailHasAttach();
  return r;
}

// "Tue, 05 Mar 2019 07:22:17 GMT" as the companions write times.
SYSTEMTIME ParseCompanionTime(const std::string& text) {
  // Each name takes three letters, so its position divided by three, plus one, is the month: "Mar"
  // is found at 6, and 6 / 3 + 1 = 3.
  static const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  std::istringstream in(text);
  std::string weekday, month;
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  // Takes up the two colons between the numbers, so "07:22:17" gives 7, 22 and 17. The weekday is
  // read just to get past it, and the closing "GMT" stays unread.
  char colon = 0;
  in >> weekday >> day >> month >> year >> hour >> colon >> minute >> colon >> second;
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(months.find(month) / 3 + 1);
  time.wDay = static_cast<WORD>(day);
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  time.wSecond = static_cast<WORD>(second);
  return time;
}

class MsgFileCorpusTest : public ::testing::TestWithParam<std::string> {
 protected:
  // Each test gets its own fixture object and with it its own folder, so the copies can all be
  // called message.msg.
  tamber::test::TestRoot m_root;
};

TEST_P(MsgFileCorpusTest, PathAndMemoryGiveTheSameFieldsAndLeaveTheFileAlone) {
  const std::string bytes = ReadFileBytes(MsgCorpusDir() / (GetParam() + ".msg"));
  // With an empty file the byte comparisons below would hold without showing anything.
  ASSERT_FALSE(bytes.empty());
  // The reader opens read-write (never committing); it works on a copy all the same.
  const fs::path copy = m_root.path() / "message.msg";
  fs::copy_file(MsgCorpusDir() / (GetParam() + ".msg"), copy);

  CMsgFile fromPath;
  ASSERT_TRUE(fromPath.Open(copy.u16string().c_str()));
  Reading reading = Read(fromPath);
  // Closed before the file is read again, so that a write made while closing would show up too.
  fromPath.Close();
  EXPECT_EQ(ReadFileBytes(copy), bytes);

  GlobalBlock block(bytes);
  CMsgFile fromMemory;
  ASSERT_TRUE(fromMemory.Open(block.get()));
  // Both ways of opening must agree in every field of Reading, also for items that are not mail;
  // the checks of single values come after this.
  EXPECT_TRUE(Read(fromMemory) == reading);
  fromMemory.Close();
  EXPECT_EQ(block.Bytes(), bytes);

  // Other item classes need not have a subject, a body or a delivery time, so they stop here,
  // after the comparison of the two sources.
  if (reading.messageClass != u"IPM.Note") {
    GTEST_SKIP() << "not mail: " << Utf8(reading.messageClass);
  }
  EXPECT_FALSE(reading.subject.IsEmpty());
  EXPECT_FALSE(reading.body.IsEmpty());
  EXPECT_NE(reading.delivery.dwHighDateTime, 0u);

  const std::string json = ReadFileBytes(MsgCorpusDir() / (GetParam() + ".json"));
  // A message without companion text has nothing more to be compared with and passes on the checks
  // so far.
  if (json.empty()) return;
  // The subject must be in the companion: a missing one becomes "", which cannot equal the
  // non-empty subject demanded above. Sender name and address are compared just where the
  // companion has them.
  EXPECT_EQ(Utf8(reading.subject), CompanionText(json, "subject").value_or(""));
  if (auto name = CompanionText(json, "senderName")) {
    EXPECT_EQ(Utf8(reading.senderName), *name);
  }
  if (auto email = CompanionText(json, "senderEmail")) {
    EXPECT_EQ(Utf8(reading.senderAddress), *email);
  }
  EXPECT_EQ(reading.hasAttach, tamber::test::CompanionHasAttachments(json));
  if (auto delivery = CompanionText(json, "messageDeliveryTime")) {
    SYSTEMTIME expected = ParseCompanionTime(*delivery), actual{};
    ASSERT_TRUE(FileTimeToSystemTime(&reading.delivery, &actual));
    // Compared down to the second, since the companion times have no fractions.
    // FileTimeToSystemTime gives UTC, which matches their GMT, so no time zone comes in.
    EXPECT_EQ(std::tie(actual.wYear, actual.wMonth, actual.wDay, actual.wHour, actual.wMinute,
                       actual.wSecond),
              std::tie(expected.wYear, expected.wMonth, expected.wDay, expected.wHour,
                       expected.wMinute, expected.wSecond));
  }
  for (const auto& recipient : tamber::test::CompanionRecipients(json)) {
    // Any type other than "cc" and "bcc" is looked for in the To line. The display line may hold
    // several names, so containing this one is enough.
    const CString& display = recipient.type == "cc"    ? reading.cc
                             : recipient.type == "bcc" ? reading.bcc
                                                       : reading.to;
    EXPECT_NE(Utf8(display).find(recipient.name), std::string::npos)
        << recipient.type << " " << recipient.name << " in " << Utf8(display);
  }
}

// Makes one test for each corpus message. The names go through TestNameOf because GoogleTest
// accepts only letters, digits and underscores in them.
INSTANTIATE_TEST_SUITE_P(Corpus, MsgFileCorpusTest,
                         ::testing::ValuesIn(tamber::test::MsgCorpusNames()),
                         [](const auto& info) { return tamber::test::TestNameOf(info.param); });

TEST(MsgFileTest, EightBitMessageReadsAsUnicodeFilesDo) {
  const std::string json = ReadFileBytes(MsgCorpusDir() / "nonUnicodeMail.json");
  CMsgFile msg;
  ASSERT_TRUE(msg.Open((MsgCorpusDir() / "nonUnicodeMail.msg").u16string().c_str()));
  Reading reading = Read(msg);
  EXPECT_EQ(reading.messageClass, u"IPM.Note");
  // The "?" stands in for a missing companion text, so that the test fails then; an empty default
  // could match an empty reading.
  EXPECT_EQ(Utf8(reading.subject), CompanionText(json, "subject").value_or("?"));
  EXPECT_EQ(Utf8(reading.to), "xmailuser2@xmailserver.test");
  // Looks for the first 20 bytes of the companion's body, wherever they are in the text that was
  // read. The cut is made in UTF-8 bytes, which does no harm because both sides are compared
  // bytewise.
  EXPECT_NE(Utf8(reading.body).find(CompanionText(json, "body").value_or("?").substr(0, 20)),
            std::string::npos);
}

std::u16string CorpusPath(const char* name) { return (MsgCorpusDir() / name).u16string(); }

TEST(MsgFileTest, SecondOpenFailsAndKeepsTheFirstMessage) {
  GlobalBlock block(ReadFileBytes(MsgCorpusDir() / "test1.msg"));
  CMsgFile msg;
  ASSERT_TRUE(msg.Open(block.get()));
  // Both overloads are tried on the open object, the path with a different message. The subject
  // "title" afterwards shows that neither attempt replaced or closed the first one.
  EXPECT_FALSE(msg.Open(CorpusPath("Subject.msg").c_str()));
  EXPECT_FALSE(msg.Open(block.get()));
  CString subject;
  ASSERT_TRUE(msg.GetEmailTagString(PR_SUBJECT_W, subject));
  EXPECT_EQ(subject, u"title");
  msg.Close();
  msg.Close();  // closing a closed object does nothing
  // After Close the same object can take another message, this time from a path instead of memory.
  ASSERT_TRUE(msg.Open(CorpusPath("Subject.msg").c_str()));
  ASSERT_TRUE(msg.GetEmailTagString(PR_SUBJECT_W, subject));
  EXPECT_EQ(subject, u"Subject");
}

void ExpectAbsentEverywhere(CMsgFile& msg) {
  // The preset text and the count 7 are markers: a getter that returns false must not have written
  // to its out parameter.
  CString text(u"untouched");
  SBinary bin{7, nullptr};
  EXPECT_FALSE(msg.GetEmailTagString(PR_SUBJECT_W, text));
  EXPECT_FALSE(msg.GetEmailTagBinary(PR_RTF_COMPRESSED, &bin));
  EXPECT_EQ(text, u"untouched");
  EXPECT_EQ(bin.cb, 7u);
  EXPECT_EQ(msg.GetEmailTagLong(PR_RTF_SYNC_BODY_COUNT), 0);
  EXPECT_FALSE(msg.GetEmailTagBool(PR_HASATTACH));
  for (FILETIME time : {msg.GetEmailReciptTime(), msg.GetEmailMessageDeliveryTime(),
                        msg.GetEmailCreationTime(), msg.GetEmailTagFileTime(PR_CREATION_TIME)}) {
    // The two halves are joined with OR, so one comparison finds a non-zero bit in either.
    EXPECT_EQ(time.dwLowDateTime | time.dwHighDateTime, 0u);
  }
  EXPECT_TRUE(msg.GetEmailCc().IsEmpty());
  EXPECT_TRUE(msg.GetEmailBcc().IsEmpty());
  EXPECT_TRUE(msg.GetEmailBody().IsEmpty());
  EXPECT_EQ(msg.GetMessage(), nullptr);
}

TEST(MsgFileTest, ClosedObjectAnswersAsForAbsentProperties) {
  CMsgFile msg;
  ExpectAbsentEverywhere(msg);
  ASSERT_TRUE(msg.Open(CorpusPath("attachmentFiles.msg").c_str()));
  // Shows that the message does have an attachment, so the false answer after Close comes from the
  // closed state and not from the file.
  EXPECT_TRUE(msg.GetEmailHasAttach());
  msg.Close();
  ExpectAbsentEverywhere(msg);
}

TEST(MsgFileTest, FailedOpenLeavesTheObjectClosedAndReusable) {
  tamber::test::TestRoot root;
  const fs::path notMsg = root.path() / "note.msg";
  std::ofstream(notMsg) << "not a compound file";
  // 1,024 bytes are more than the 512-byte header of a compound file, so this block has to be
  // refused for its content and not for being short.
  GlobalBlock junk(std::string(1024, 'x'));
  GlobalBlock empty("");

  CMsgFile msg;
  EXPECT_FALSE(msg.Open((root.path() / "missing.msg").u16string().c_str()));
  EXPECT_FALSE(msg.Open(notMsg.u16string().c_str()));
  // The cast picks the overload; a bare nullptr would fit the path and the memory handle equally
  // well.
  EXPECT_FALSE(msg.Open(static_cast<LPCWSTR>(nullptr)));
  EXPECT_FALSE(msg.Open(junk.get()));
  EXPECT_FALSE(msg.Open(empty.get()));
  EXPECT_FALSE(msg.Open(static_cast<HGLOBAL>(nullptr)));
  // Six failed attempts in a row must leave nothing open or half read, and the object must still
  // take a good file.
  ExpectAbsentEverywhere(msg);
  EXPECT_TRUE(msg.Open(CorpusPath("test1.msg").c_str()));
}

TEST(MsgFileTest, TypedGettersReadTheirProperty) {
  CMsgFile msg;
  ASSERT_TRUE(msg.Open(CorpusPath("test1.msg").c_str()));
  SBinary rtf{0, nullptr};
  ASSERT_TRUE(msg.GetEmailTagBinary(PR_RTF_COMPRESSED, &rtf));
  // Compressed RTF begins with a header of 16 bytes, so more than 16 means that there is content
  // behind it.
  ASSERT_GT(rtf.cb, 16u);
  // Compressed RTF starts with its sizes: the compressed size counts from byte 4.
  ULONG compressedSize = 0;
  std::memcpy(&compressedSize, rtf.lpb, 4);
  EXPECT_EQ(compressedSize + 4, rtf.cb);
  EXPECT_EQ(msg.GetEmailTagLong(PR_MESSAGE_FLAGS), 8);  // as the companion says
  EXPECT_EQ(msg.GetEmailTagLong(PR_INTERNET_CPID), 20127);
  const FILETIME created = msg.GetEmailCreationTime();
  EXPECT_NE(created.dwHighDateTime, 0u);
  // Texts answer only for text tags; anything else leaves the out text alone.
  CString text(u"untouched");
  // The subject exists, but the tag asks for its 8-bit form, and the string getter answers for the
  // Unicode type. The second call has a binary tag and is refused in the same way.
  EXPECT_FALSE(msg.GetEmailTagString(CHANGE_PROP_TYPE(PR_SUBJECT_W, PT_STRING8), text));
  EXPECT_FALSE(msg.GetEmailTagString(PR_RTF_COMPRESSED, text));
  EXPECT_EQ(text, u"untouched");

  // The handed-out bytes stay valid after Close (the reader keeps them).
  msg.Close();
  // Building the string reads all `cb` bytes, so a memory checker would report the access if Close
  // had released them.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rtf.lpb), rtf.cb).size(), rtf.cb);
}

// A message whose plain-text body is removed (in memory: nothing is committed) leaves only the
// compressed RTF body.
CString RtfOnlyBody(const char* name) {
  GlobalBlock block(ReadFileBytes(MsgCorpusDir() / name));
  CMsgFile msg;
  // This function returns a value, and ASSERT macros work only in functions returning void, so its
  // checks are EXPECT.
  EXPECT_TRUE(msg.Open(block.get()));
  SPropTagArray body{1, {PR_BODY_W}};
  EXPECT_EQ(msg.GetMessage()->DeleteProps(&body, nullptr), S_OK);
  CString text;
  // Confirms that the plain body is really gone, so that GetEmailBody has to take its text from
  // the RTF.
  EXPECT_FALSE(msg.GetEmailTagString(PR_BODY_W, text));
  return msg.GetEmailBody();
}

TEST(MsgFileTest, BodyComesFromHtmlInTheRtfWhenThereIsNoPlainBody) {
  CMsgFile msg;
  ASSERT_TRUE(msg.Open(CorpusPath("Subject.msg").c_str()));
  const std::string plain = Utf8(msg.GetEmailBody());
  const std::string fromHtml = Utf8(RtfOnlyBody("Subject.msg"));
  ASSERT_FALSE(fromHtml.empty());
  // Just the first line of the plain body is looked for, up to its carriage return, since the line
  // breaks of a text made from HTML may differ from those of the plain body.
  EXPECT_NE(fromHtml.find(plain.substr(0, plain.find('\r'))), std::string::npos)
      << "plain: " << plain << "\nfrom HTML: " << fromHtml;
  // A control word or an angle bracket left in the text would mean that RTF or HTML markup had
  // passed through.
  EXPECT_EQ(fromHtml.find("\\htmlrtf"), std::string::npos);
  EXPECT_EQ(fromHtml.find('<'), std::string::npos);

  // An RTF body that was not made from HTML gives no text.
  EXPECT_TRUE(RtfOnlyBody("test1.msg").IsEmpty());
}

}  // namespace

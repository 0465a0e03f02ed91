// What the archive takes from messages the corpus does not have, read by CMsgFile and by the mail
// store alike: 8-bit texts in their message's code page, HTML-only bodies, saved copies whose
// string streams carry no terminator, and damaged compound files. The fixtures are written here
// by the project's own message writer; the 8-bit bytes are what Windows stores for these texts.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "Common/MsgFile/CMsgFile.h"
#include "Platform/Mapi/MailStore.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/MsgFileFormat.h"
#include "Platform/Mapi/MsgFileIo.h"
#include "Platform/Mapi/StorageIo.h"
#include "Platform/Ole/StgApi.h"
#include "Platform/Ole/Storage.h"
#include "tests/Support/TestRoot.h"

namespace platform::mapi {
namespace {

namespace fs = std::filesystem;

// These tags have the property id of the Unicode ones and differ in the type. Property maps are
// keyed by PROP_ID, so the 8-bit and the Unicode form of a property share one slot and the later
// one replaces the earlier.
constexpr ULONG PR_MESSAGE_CLASS_A = CHANGE_PROP_TYPE(PR_MESSAGE_CLASS_W, PT_STRING8);
constexpr ULONG PR_SUBJECT_A = CHANGE_PROP_TYPE(PR_SUBJECT_W, PT_STRING8);
constexpr ULONG PR_DISPLAY_NAME_A = CHANGE_PROP_TYPE(PR_DISPLAY_NAME_W, PT_STRING8);
constexpr ULONG PR_DISPLAY_TO_A = CHANGE_PROP_TYPE(PR_DISPLAY_TO_W, PT_STRING8);
// PR_HTML is a binary property; this is the same id holding UTF-16 text.
constexpr ULONG PR_HTML_W = CHANGE_PROP_TYPE(PR_HTML, PT_UNICODE);

PropertyValue String8(ULONG tag, std::string_view bytes) {
  // The bytes are stored as given, without terminator and without a code page. How they are to be
  // read follows from other properties of the message.
  return PropertyValue{tag, Bytes(bytes.begin(), bytes.end()), {}};
}

std::u16string Text(const CString& text) { return std::u16string(text.GetString()); }

// An 8-bit note: subject, body, and one recipient named like the subject.
struct EightBitCase {
  const char* name;
  UINT messageCodePage, internetCodePage;  // 0: property absent
  // `subject` and `body` are the stored bytes, `subjectText` and `bodyText` what must be read from
  // them.
  std::string_view subject, body;
  std::u16string_view subjectText, bodyText;
};

constexpr std::string_view kJapaneseSubject =
    "\x93\xfa\x96\x7b\x8c\xea\x20\x4e\x6f\x6e\x20\x55\x6e\x69\x63\x6f\x64\x65\x20\x83\x5e\x83\x43"
    "\x83\x67\x83\x8b";
constexpr std::string_view kJapaneseBody = "\x96\x7b\x95\xb6\x82\xc5\x82\xb7\x81\x42";
constexpr std::string_view kRussianSubject = "\xcf\xf0\xe8\xe2\xe5\xf2\x2c\x20\xec\xe8\xf0";
constexpr std::string_view kRussianBody = "\xd2\xe5\xeb\xee\x20\xef\xe8\xf1\xfc\xec\xe0";
// The bytes 0x96 and 0x80 are a dash and the euro sign in Windows-1252 but control codes in
// Latin-1, so this text tells the two apart.
constexpr std::string_view kWesternSubject = "\x43\x61\x66\xe9\x20\x96\x20\x35\x20\x80";
// Plain letters are escaped too, because a hex escape takes every hex digit that follows: an "e"
// written directly after \xdf would be read as part of it.
constexpr std::string_view kWesternBody = "\x47\x72\xfc\xdf\x65";
constexpr std::string_view kChineseSubject = "\xd6\xd0\xce\xc4\xb1\xea\xcc\xe2";
constexpr std::string_view kChineseBody = "\xd5\xfd\xce\xc4\xc4\xda\xc8\xdd";

// The bytes are in the Windows code page throughout, also where the internet code page names
// another encoding. With 20866 the byte 0xCF must still become "П" as in 1251, not "о" as in
// KOI8-R; 50220 leads to 932 and 28591 to 1252. With neither property the text reads as 1252.
const EightBitCase kEightBitCases[] = {
    {"932 own", 932, 0, kJapaneseSubject, kJapaneseBody, u"日本語 Non Unicode タイトル",
     u"本文です。"},
    {"932 internet only", 0, 50220, kJapaneseSubject, kJapaneseBody, u"日本語 Non Unicode タイトル",
     u"本文です。"},
    {"932 both", 932, 50220, kJapaneseSubject, kJapaneseBody, u"日本語 Non Unicode タイトル",
     u"本文です。"},
    {"1251 own", 1251, 0, kRussianSubject, kRussianBody, u"Привет, мир", u"Тело письма"},
    {"1251 internet KOI8-R", 0, 20866, kRussianSubject, kRussianBody, u"Привет, мир",
     u"Тело письма"},
    {"1252 neither", 0, 0, kWesternSubject, kWesternBody, u"Café – 5 €", u"Grüße"},
    {"1252 internet Latin-1", 0, 28591, kWesternSubject, kWesternBody, u"Café – 5 €", u"Grüße"},
    {"936 own", 936, 0, kChineseSubject, kChineseBody, u"中文标题", u"正文内容"},
    {"936 internet GB2312", 0, 936, kChineseSubject, kChineseBody, u"中文标题", u"正文内容"},
};

MessageData EightBitNote(const EightBitCase& c) {
  MessageData data;
  data.props[PROP_ID(PR_MESSAGE_CLASS_A)] = String8(PR_MESSAGE_CLASS_A, "IPM.Note");
  data.props[PROP_ID(PR_SUBJECT_A)] = String8(PR_SUBJECT_A, c.subject);
  data.props[PROP_ID(PR_BODY_A)] = String8(PR_BODY_A, c.body);
  // To line and recipient name get the subject's bytes, so `subjectText` is the expected value for
  // all three.
  data.props[PROP_ID(PR_DISPLAY_TO_A)] = String8(PR_DISPLAY_TO_A, c.subject);
  // Zero leaves the property out altogether, which is not the same as storing a code page of 0.
  if (c.messageCodePage) {
    data.props[PROP_ID(PR_MESSAGE_CODEPAGE)] =
        MakeLong(PR_MESSAGE_CODEPAGE, static_cast<LONG>(c.messageCodePage));
  }
  if (c.internetCodePage) {
    data.props[PROP_ID(PR_INTERNET_CPID)] =
        MakeLong(PR_INTERNET_CPID, static_cast<LONG>(c.internetCodePage));
  }
  RecipientData recipient;
  recipient.props[PROP_ID(PR_DISPLAY_NAME_A)] = String8(PR_DISPLAY_NAME_A, c.subject);
  recipient.props[PROP_ID(PR_RECIPIENT_TYPE)] = MakeLong(PR_RECIPIENT_TYPE, MAPI_TO);
  data.recipients.push_back(std::move(recipient));
  // Set by hand to match the one recipient added above; nothing here derives it from the vector.
  data.nextRecipientId = 1;
  return data;
}

class CMsgFileTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests can use `store`
    // without checking it.
    ASSERT_EQ(MailStore::Create(root.path() / "store", u"Personal Folders", true, store), S_OK);
  }

  fs::path Write(const std::string& name, const MessageData& data) {
    // The name becomes a file name, so case names must not contain a path separator and must
    // differ within a test.
    fs::path file = root.path() / (name + ".msg");
    EXPECT_EQ(WriteMessageFile(file, data, NamedPropertyMap()), S_OK) << name;
    return file;
  }

  // The subject and To text of the one message in the store's root folder after importing
  // `file`, as the store's contents table (and `tamber-mailhost list`) gives them.
  std::pair<std::u16string, std::u16string> StoreReading(const fs::path& file) {
    GUID message{};
    EXPECT_EQ(store->ImportMessageFile(file, store->RootFolder(), message), S_OK);
    std::pair<std::u16string, std::u16string> reading;
    for (PropertyMap& row : store->ContentsRows(store->RootFolder())) {
      // A test may import several files into the same folder, so the new message is found by the
      // entry id made from the returned GUID. Without a matching row both texts stay empty and the
      // caller's comparison fails.
      if (row[PROP_ID(PR_ENTRYID)].bytes != store->EntryIdOf(EntryKind::Message, message)) continue;
      auto text = [&](ULONG tag) {
        // A row may hold the text as 8-bit or as Unicode, so it is converted first; a value that
        // cannot be converted counts as empty.
        auto value = ConvertValue(row[PROP_ID(tag)], PT_UNICODE);
        return value ? UnicodeOf(*value) : std::u16string();
      };
      reading = {text(PR_SUBJECT_W), text(PR_DISPLAY_TO_W)};
    }
    return reading;
  }

  // Members are destroyed in reverse order, so the store is released before the folder it lives
  // in. Swapping the two lines would turn that round.
  tamber::test::TestRoot root;
  std::shared_ptr<MailStore> store;
};

TEST_F(CMsgFileTextTest, EightBitTextReadsInItsMessagesCodePage) {
  for (const auto& c : kEightBitCases) {
    SCOPED_TRACE(c.name);
    fs::path file = Write(c.name, EightBitNote(c));
    CMsgFile msg;
    ASSERT_TRUE(msg.Open(file.u16string().c_str()));
    CString subject, to;
    EXPECT_TRUE(msg.GetEmailTagString(PR_SUBJECT_W, subject));
    EXPECT_TRUE(msg.GetEmailTagString(PR_DISPLAY_TO_W, to));
    EXPECT_EQ(Text(subject), c.subjectText);
    EXPECT_EQ(Text(to), c.subjectText);
    EXPECT_EQ(Text(msg.GetEmailBody()), c.bodyText);
    // The reader lets go of the file before the store imports the same one.
    msg.Close();

    auto [storeSubject, storeTo] = StoreReading(file);
    EXPECT_EQ(storeSubject, c.subjectText);
    EXPECT_EQ(storeTo, c.subjectText) << "the recipient's name, in its message's code page";
  }
}

// An outer message in Windows-1252 carrying a Japanese message: the attachment's name is in the
// outer code page, the embedded message's texts in its own, its recipient's in its message's.
TEST_F(CMsgFileTextTest, AttachmentsAndEmbeddedMessagesUseTheirOwnOrTheirParentsCodePage) {
  // Case 5 has no code page property at all, so the outer texts read as Windows-1252. The embedded
  // case 1 has just an internet code page; if it took over its parent's reading, the Japanese text
  // would come out garbled.
  MessageData outer = EightBitNote(kEightBitCases[5]);
  AttachmentData attachment;
  constexpr ULONG PR_ATTACH_LONG_FILENAME_A =
      CHANGE_PROP_TYPE(PR_ATTACH_LONG_FILENAME_W, PT_STRING8);
  attachment.props[PROP_ID(PR_ATTACH_LONG_FILENAME_A)] =
      String8(PR_ATTACH_LONG_FILENAME_A, kWesternBody);
  attachment.props[PROP_ID(PR_ATTACH_METHOD)] =
      MakeLong(PR_ATTACH_METHOD, static_cast<LONG>(ATTACH_EMBEDDED_MSG));
  attachment.embedded = std::make_unique<MessageData>(EightBitNote(kEightBitCases[1]));
  // The attachment owns its embedded message through a unique_ptr, so it can be moved into the
  // list but not copied.
  outer.attachments.push_back(std::move(attachment));
  outer.nextAttachmentId = 1;
  fs::path file = Write("outer", outer);

  CMsgFile msg;
  ASSERT_TRUE(msg.Open(file.u16string().c_str()));
  IMessage* message = msg.GetMessage();
  ComPtr<IAttach> opened;
  ASSERT_EQ(message->OpenAttach(0, nullptr, 0, opened.Out()), S_OK);
  LPSPropValue name = nullptr;
  ASSERT_EQ(HrGetOneProp(opened.get(), PR_ATTACH_LONG_FILENAME_W, &name), S_OK);
  EXPECT_EQ(std::u16string(name->Value.lpszW), u"Grüße");
  // The text has been copied for the comparison, so the buffer can go; each HrGetOneProp result
  // needs its own MAPIFreeBuffer.
  MAPIFreeBuffer(name);
  ComPtr<IUnknown> embeddedUnknown;
  ASSERT_EQ(opened->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, embeddedUnknown.Out()),
            S_OK);
  // A borrowed pointer: `embeddedUnknown` holds the reference and must stay alive as long as
  // `embedded` is used.
  auto* embedded = static_cast<IMessage*>(embeddedUnknown.get());
  LPSPropValue subject = nullptr;
  ASSERT_EQ(HrGetOneProp(embedded, PR_SUBJECT_W, &subject), S_OK);
  EXPECT_EQ(std::u16string(subject->Value.lpszW), u"日本語 Non Unicode タイトル");
  MAPIFreeBuffer(subject);
  ComPtr<IMAPITable> recipients;
  ASSERT_EQ(embedded->GetRecipientTable(MAPI_UNICODE, recipients.Out()), S_OK);
  SPropTagArray columns{1, {PR_DISPLAY_NAME_W}};
  ASSERT_EQ(recipients->SetColumns(&columns, 0), S_OK);
  LPSRowSet rows = nullptr;
  // Asks for up to 10 rows although one is expected, so that a surplus recipient would show in the
  // count.
  ASSERT_EQ(recipients->QueryRows(10, 0, &rows), S_OK);
  ASSERT_EQ(rows->cRows, 1u);
  std::u16string recipientName;
  for (ULONG i = 0; i < rows->aRow[0].cValues; ++i) {
    const SPropValue& value = rows->aRow[0].lpProps[i];
    // The whole tag is compared, type included. A name returned in 8-bit form would not match, and
    // the empty text would fail the check below.
    if (value.ulPropTag == PR_DISPLAY_NAME_W) recipientName = value.Value.lpszW;
  }
  // Frees the row set together with its values, so the name has to be copied out before.
  FreeProws(rows);
  EXPECT_EQ(recipientName, u"日本語 Non Unicode タイトル");
}

TEST_F(CMsgFileTextTest, HtmlOnlyBodyReadsInItsCharset) {
  struct Case {
    const char* name;
    UINT internetCodePage;  // 0: property absent
    ULONG tag;
    std::string_view html;
  };
  // The charset is named inside the HTML. The same bytes serve two cases, one with a matching
  // internet code page and one where this meta element is the sole hint.
  constexpr std::string_view kShiftJisHtml =
      "<html><head><meta charset=shift_jis></head><body><p>\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x96\x7b"
      "\x95\xb6</p></body></html>";
  // The UTF-8 bytes have no meta element, so there the internet code page has to decide. The last
  // case leaves `html` empty, since its text is made in the loop.
  const Case cases[] = {
      {"UTF-8 by internet code page", 65001, PR_HTML,
       "<html><body><p>\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\x9c\xac\xe6\x96\x87"
       "</p></body></html>"},
      {"Shift_JIS by internet code page", 932, PR_HTML, kShiftJisHtml},
      {"Shift_JIS by its meta", 0, PR_HTML, kShiftJisHtml},
      {"UTF-16 HTML property", 0, PR_HTML_W, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageData data;
    data.props[PROP_ID(PR_MESSAGE_CLASS_W)] = MakeUnicode(PR_MESSAGE_CLASS_W, u"IPM.Note");
    data.props[PROP_ID(PR_SUBJECT_W)] = MakeUnicode(PR_SUBJECT_W, u"HTML only");
    if (c.tag == PR_HTML_W) {
      // The UTF-16 text goes into the slot of PR_HTML, so the reader meets the usual property id
      // with an unusual type.
      data.props[PROP_ID(PR_HTML)] =
          MakeUnicode(PR_HTML_W, u"<html><body><p>日本語の本文</p></body></html>");
    } else {
      data.props[PROP_ID(PR_HTML)] = MakeBinary(PR_HTML, Bytes(c.html.begin(), c.html.end()));
    }
    if (c.internetCodePage) {
      data.props[PROP_ID(PR_INTERNET_CPID)] =
          MakeLong(PR_INTERNET_CPID, static_cast<LONG>(c.internetCodePage));
    }
    CMsgFile msg;
    ASSERT_TRUE(msg.Open(Write(c.name, data).u16string().c_str()));
    // All four sources must give the same bare text, with the markup removed.
    EXPECT_EQ(Text(msg.GetEmailBody()), u"日本語の本文");
  }
}

// Every single-valued string stream of the file at `file`, by stream name, with its size field.
struct StringStream {
  std::u16string name;
  Bytes bytes;
  std::uint32_t sizeField = 0;
};

std::vector<StringStream> StringStreamsOf(const fs::path& file) {
  ComPtr<IStorage> storage;
  EXPECT_EQ(StgOpenStorage(file.u16string().c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                           nullptr, 0, storage.Out()),
            S_OK);
  std::vector<StringStream> streams;
  // The failed check above does not leave the function, so a null storage has to be caught before
  // it is read.
  if (!storage) return streams;
  Bytes properties;
  EXPECT_EQ(ReadWholeStream(storage.get(), u"__properties_version1.0", properties), S_OK);
  // At the top level the property stream has a header of 32 bytes, then entries of 16 bytes: the
  // tag at 0, flags at 4 and the value at 8. For strings the value is the size. An incomplete
  // entry at the end is passed over.
  for (std::size_t at = 32; at + 16 <= properties.size(); at += 16) {
    std::uint32_t tag = 0, size = 0;
    std::memcpy(&tag, properties.data() + at, 4);
    std::memcpy(&size, properties.data() + at + 8, 4);
    // The types are compared exactly, so multi-valued strings, which carry an extra flag in their
    // type, are left out.
    if (PROP_TYPE(tag) != PT_STRING8 && PROP_TYPE(tag) != PT_UNICODE) continue;
    char name[32];
    // The stream is named after the tag in eight upper-case hex digits, so the 8-bit subject is in
    // __substg1.0_0037001E.
    std::snprintf(name, sizeof name, "__substg1.0_%08X", tag);
    StringStream stream{std::u16string(name, name + std::strlen(name)), {}, size};
    EXPECT_EQ(ReadWholeStream(storage.get(), stream.name, stream.bytes), S_OK);
    streams.push_back(std::move(stream));
  }
  return streams;
}

TEST_F(CMsgFileTextTest, SavedStringStreamsEndWithoutTerminatorAndReadBackEqual) {
  for (const auto& c : kEightBitCases) {
    SCOPED_TRACE(c.name);
    MessageData original = EightBitNote(c);
    // Takes the slot of the 8-bit body, so each file has three 8-bit streams and one in UTF-16,
    // and both widths are tested. The recipient's name is in a storage of its own and is not among
    // the four.
    original.props[PROP_ID(PR_BODY_W)] = MakeUnicode(PR_BODY_W, c.bodyText);
    fs::path file = Write(c.name, original);
    auto streams = StringStreamsOf(file);
    ASSERT_EQ(streams.size(), 4u) << "class, subject, To and the UTF-16 body";
    for (const auto& stream : streams) {
      // A name ending in 001F marks UTF-16 with units of two bytes. "Grüße" then takes 10 bytes in
      // the stream, while its size field says 12.
      std::size_t unit = stream.name.ends_with(u"001F") ? 2 : 1;
      ASSERT_FALSE(stream.bytes.empty());
      // ORs the bytes at both ends of the last unit, which gives 0 just for a terminator. A UTF-16
      // "e" is 65 00, so its last byte alone would look like one. With 8-bit text both operands
      // are the same byte.
      EXPECT_NE(stream.bytes.back() | stream.bytes[stream.bytes.size() - unit], 0)
          << "a terminator at the end of a string stream";
      EXPECT_EQ(stream.sizeField, stream.bytes.size() + unit) << "the size counts the terminator";
    }
    MessageData read;
    NamedPropertyMap names;
    ASSERT_EQ(ReadMessageFile(file, read, names), S_OK);
    // Compares the whole property map, so types, bytes and code page properties must all survive,
    // not merely the texts.
    EXPECT_EQ(read.props, original.props);
    ASSERT_EQ(read.recipients.size(), 1u);
    EXPECT_EQ(read.recipients[0].props.at(PROP_ID(PR_DISPLAY_NAME_A)),
              original.recipients[0].props.at(PROP_ID(PR_DISPLAY_NAME_A)));
  }
}

// Some clients do write the terminator into the stream; such files read as the others.
TEST_F(CMsgFileTextTest, StreamsWithTerminatorReadAsWithout) {
  const EightBitCase& c = kEightBitCases[0];
  MessageData data = EightBitNote(c);
  data.props[PROP_ID(PR_BODY_W)] = MakeUnicode(PR_BODY_W, c.bodyText);
  // The file is put together step by step in memory because Write would store the strings without
  // terminators. The complete message goes in first, then two of its streams are replaced, and
  // then the storage is saved.
  ComPtr<IStorage> storage = ole::MakeMemoryStorage();
  ASSERT_EQ(WriteClassStg(storage.get(), CLSID_MailMessage), S_OK);
  ASSERT_EQ(WriteMessage(storage.get(), MessageLevel::TopLevel, data), S_OK);
  ASSERT_EQ(NamedPropertyMap().Save(storage.get()), S_OK);
  Bytes subject(c.subject.begin(), c.subject.end());
  // Just the stream grows by the terminator. The size field in the property stream stays as it is,
  // since it already counts one.
  subject.push_back(0);
  ASSERT_EQ(WriteWholeStream(storage.get(), u"__substg1.0_0037001E", subject), S_OK);
  Bytes body = data.props[PROP_ID(PR_BODY_W)].bytes;
  // A UTF-16 terminator is two zero bytes.
  body.insert(body.end(), {0, 0});
  ASSERT_EQ(WriteWholeStream(storage.get(), u"__substg1.0_1000001F", body), S_OK);
  fs::path file = root.path() / "terminated.msg";
  ASSERT_EQ(ole::SaveStorageToFile(storage.get(), file), S_OK);

  CMsgFile msg;
  ASSERT_TRUE(msg.Open(file.u16string().c_str()));
  CString text;
  EXPECT_TRUE(msg.GetEmailTagString(PR_SUBJECT_W, text));
  EXPECT_EQ(Text(text), c.subjectText);
  EXPECT_EQ(Text(msg.GetEmailBody()), c.bodyText);
  EXPECT_EQ(StoreReading(file).first, c.subjectText);
}

// The compound file's sectors: header fields and the directory's sector chain.
class CompoundFileBytes {
 public:
  explicit CompoundFileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::uint32_t U32(std::size_t at) const {
    std::uint32_t value = 0;
    std::memcpy(&value, m_bytes.data() + at, 4);
    return value;
  }
  // Sector 0 comes after the 512-byte header, so it starts at 512 and sector 3 at 2,048. This
  // holds for files with 512-byte sectors.
  std::size_t SectorOffset(std::uint32_t sector) const { return (sector + 1) * 512u; }
  // The header's list of FAT sectors starts at 0x4C, so this is its first entry.
  std::uint32_t FirstFatSector() const { return U32(0x4C); }
  std::vector<std::uint32_t> DirectorySectors() const {
    std::vector<std::uint32_t> chain;
    // The header field at 0x30 names the first directory sector, and the FAT entry of each sector
    // names the next: that of sector 5 is 20 bytes into the FAT. Values from 0xFFFFFFFA up are
    // marks such as the end of the chain. The limit of 1,000 stops a chain that runs in a circle.
    // Just the first FAT sector is used, which covers sectors 0 to 127.
    for (std::uint32_t sector = U32(0x30); sector < 0xFFFFFFFA && chain.size() < 1000;
         sector = U32(SectorOffset(FirstFatSector()) + sector * 4)) {
      chain.push_back(sector);
    }
    return chain;
  }
  // The directory sector that names `entry`.
  std::uint32_t DirectorySectorOf(std::u16string_view entry) const {
    for (std::uint32_t sector : DirectorySectors()) {
      // A directory entry has 128 bytes and begins with its name in UTF-16, so four fit in a
      // sector. The comparison covers the length of `entry`, so a longer name with the same
      // beginning matches too.
      for (std::size_t at = SectorOffset(sector); at < SectorOffset(sector) + 512; at += 128) {
        if (std::memcmp(m_bytes.data() + at, entry.data(), entry.size() * 2) == 0) return sector;
      }
    }
    // Not a valid sector number; the test checks for it before it damages anything.
    return 0xFFFFFFFF;
  }
  void Fill(std::uint32_t sector, char value) {
    std::fill_n(m_bytes.begin() + static_cast<long>(SectorOffset(sector)), 512, value);
  }
  void Save(const fs::path& file) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(m_bytes.data(), static_cast<std::streamsize>(m_bytes.size()));
  }

 private:
  std::string m_bytes;
};

TEST_F(CMsgFileTextTest, DamagedStructureIsRefusedByReaderAndStoreAlike) {
  // `layout` serves to find the sectors; the damage is done to fresh copies of this file.
  fs::path good = Write("good", EightBitNote(kEightBitCases[0]));
  CompoundFileBytes layout(good);
  // With a single directory sector the first and the last would be the same, and two of the cases
  // would not differ.
  ASSERT_GE(layout.DirectorySectors().size(), 2u) << "the fixture needs a second directory sector";
  struct Case {
    const char* name;
    std::uint32_t sector;
    char fill;
  };
  const Case cases[] = {
      {"first FAT sector zeroed", layout.FirstFatSector(), '\0'},
      {"first FAT sector all free", layout.FirstFatSector(), '\xFF'},
      {"first directory sector zeroed", layout.DirectorySectors().front(), '\0'},
      {"property stream's directory sector zeroed",
       layout.DirectorySectorOf(u"__properties_version1.0"), '\0'},
      {"last directory sector zeroed", layout.DirectorySectors().back(), '\0'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.sector, 0xFFFFFFFF);
    // Loaded anew for each case, so the damages do not add up and each one has to be noticed by
    // itself.
    CompoundFileBytes damaged(good);
    damaged.Fill(c.sector, c.fill);
    fs::path file = root.path() / (std::string(c.name) + ".msg");
    damaged.Save(file);

    CMsgFile msg;
    EXPECT_FALSE(msg.Open(file.u16string().c_str()));
    // A refused file must not leave the object open. The direct read and the store import below
    // have to refuse it as well, so no message gets in by one way that the others turn down.
    EXPECT_FALSE(msg.IsOpen());
    MessageData data;
    NamedPropertyMap names;
    EXPECT_TRUE(FAILED(ReadMessageFile(file, data, names)));
    GUID message{};
    EXPECT_TRUE(FAILED(store->ImportMessageFile(file, store->RootFolder(), message)));
  }
}

}  // namespace
}  // namespace platform::mapi

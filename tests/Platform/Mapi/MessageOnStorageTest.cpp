// Messages on storage: every corpus file reads, the RTF companions match, a new message survives a
// save to memory and to a file, CopyTo leaves out exactly the excluded properties, and damaged
// files fail cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>

#include "Platform/Mapi/CompressedRtf.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/MsgSession.h"
#include "Platform/Mapi/RtfStream.h"
#include "Platform/Ole/StgApi.h"
#include "Platform/Ole/Storage.h"
#include "Platform/Win32/GlobalMemory.h"
#include "Platform/Win32/TextConversion.h"
#include "tests/Support/TestRoot.h"

namespace {

using platform::ComPtr;
namespace fs = std::filesystem;

// Opens in binary mode so that no line ending is translated and the companions compare byte for
// byte. A file that cannot be opened gives an empty string, which the corpus test uses to tell
// that a message has no JSON companion.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

fs::path MsgDir() { return tamber::test::FixturesDir() / "msg"; }

// Returns the stems, so that a test can add ".msg", ".json" or ".rtf" to the same name. The
// directory is listed in no particular order, and sorting keeps the order of the generated tests
// stable.
std::vector<std::string> CorpusNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(MsgDir())) {
    if (entry.path().extension() == ".msg") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A failed open is recorded with EXPECT, not ASSERT, because this function returns a value. The
// caller then gets an empty pointer and has to check it before use where a failure is possible.
ComPtr<IMessage> OpenOnStorage(IStorage* storage) {
  ComPtr<IMessage> message;
  EXPECT_EQ(OpenIMsgOnIStg(nullptr, MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer,
                           MAPIGetDefaultMalloc(), nullptr, storage, nullptr, 0, 0, message.Out()),
            S_OK);
  return message;
}

ComPtr<IStorage> OpenFile(const fs::path& path) {
  ComPtr<IStorage> storage;
  std::u16string name(path.u16string());
  EXPECT_EQ(StgOpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                           storage.Out()),
            S_OK);
  return storage;
}

// Reads a Unicode string property. The text is copied before MAPIFreeBuffer because lpszW points
// into the buffer being freed. The copy stops at the first NUL, so use ReadStream where the bytes
// behind it matter. A property that cannot be read gives "<absent>", which makes a failed
// comparison easy to understand.
std::u16string TextProp(IMAPIProp* object, ULONG tag) {
  LPSPropValue value = nullptr;
  if (FAILED(HrGetOneProp(object, tag, &value))) return u"<absent>";
  std::u16string text = value->Value.lpszW;
  MAPIFreeBuffer(value);
  return text;
}

ULONG RowCount(IMAPITable* table) {
  ULONG count = 0;
  table->GetRowCount(0, &count);
  return count;
}

// The parameter is the stem of one corpus file, as listed by CorpusNames.
class CorpusTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusTest, EveryPropertyReadsAndMatchesTheCompanions) {
  fs::path msg = MsgDir() / (GetParam() + ".msg");
  auto storage = OpenFile(msg);
  ASSERT_TRUE(storage);
  auto message = OpenOnStorage(storage.get());
  ASSERT_TRUE(message);

  ULONG count = 0;
  LPSPropValue values = nullptr;
  // A null tag list asks for all properties at once, so S_OK here means that none of them came
  // back with an error.
  ASSERT_EQ(message->GetProps(nullptr, MAPI_UNICODE, &count, &values), S_OK);
  EXPECT_GT(count, 5u);
  MAPIFreeBuffer(values);

  std::string json = ReadFile(MsgDir() / (GetParam() + ".json"));
  std::smatch match;
  // The newline and single space tie the match to a key at the outermost level of the JSON, so the
  // subject of a nested message is not picked up. The value may hold no backslash: a subject with
  // a JSON escape does not match and is not compared, as nothing here decodes escapes.
  if (std::regex_search(json, match, std::regex("\n \"subject\": \"([^\"\\\\]*)\""))) {
    EXPECT_EQ(platform::Utf16ToUtf8(TextProp(message.get(), PR_SUBJECT_W)), match[1].str());
  }
  if (std::regex_search(json, match, std::regex("\n \"messageClass\": \"([^\"]*)\""))) {
    EXPECT_EQ(platform::Utf16ToUtf8(TextProp(message.get(), PR_MESSAGE_CLASS_W)), match[1].str());
  }
  if (!json.empty()) {
    std::size_t recipients = 0;
    // Counts recipients by the indentation of their key: three spaces is the depth of an object in
    // a list directly under the root. Searching on from at + 1 steps past the match just found.
    for (auto at = json.find("\n   \"recipType\""); at != std::string::npos;
         at = json.find("\n   \"recipType\"", at + 1)) {
      ++recipients;
    }
    ComPtr<IMAPITable> table;
    ASSERT_EQ(message->GetRecipientTable(0, table.Out()), S_OK);
    // The row count is compared only when the companion lists no attachments. In the other cases
    // the test checks just that the recipient table opens.
    if (json.find("\"attachments\": []") != std::string::npos) {
      EXPECT_EQ(RowCount(table.get()), static_cast<ULONG>(recipients));
    }
  }

  // Every attachment opens, with every property, and embedded messages open too.
  ComPtr<IMAPITable> attachments;
  ASSERT_EQ(message->GetAttachmentTable(0, attachments.Out()), S_OK);
  LPSRowSet rows = nullptr;
  // Asks for up to 100 rows, which is also the limit on the attachments the loop visits.
  ASSERT_EQ(attachments->QueryRows(100, 0, &rows), S_OK);
  for (ULONG i = 0; i < rows->cRows; ++i) {
    ComPtr<IAttach> attach;
    // The first column of a row is taken as the attachment number that OpenAttach expects, so this
    // loop depends on the column order of the table.
    ASSERT_EQ(message->OpenAttach(rows->aRow[i].lpProps[0].Value.ul, nullptr, 0, attach.Out()),
              S_OK);
    ASSERT_EQ(attach->GetProps(nullptr, MAPI_UNICODE, &count, &values), S_OK);
    MAPIFreeBuffer(values);
    ComPtr<IUnknown> embedded;
    // Failure is a normal answer here: an attachment that holds no message cannot be opened as
    // one, and is skipped. On success the cast is valid because IID_IMessage was the interface
    // asked for. The inner pointer is borrowed and lives as long as embedded does.
    if (SUCCEEDED(attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, embedded.Out()))) {
      auto* inner = static_cast<IMessage*>(embedded.get());
      ASSERT_EQ(inner->GetProps(nullptr, MAPI_UNICODE, &count, &values), S_OK);
      MAPIFreeBuffer(values);
    }
  }
  FreeProws(rows);

  fs::path rtf = MsgDir() / (GetParam() + ".rtf");
  if (fs::exists(rtf)) {
    ComPtr<IUnknown> raw;
    // The property holds compressed RTF. The wrapping stream, opened with flags 0 for reading,
    // hands out the decompressed text, which must equal the companion file byte for byte.
    ASSERT_EQ(message->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, 0, 0, raw.Out()), S_OK);
    ComPtr<IStream> plain;
    ASSERT_EQ(WrapCompressedRTFStream(static_cast<IStream*>(raw.get()), 0, plain.Out()), S_OK);
    std::string text;
    char buffer[4096];
    ULONG read = 0;
    // The end of the stream shows as a successful read of zero bytes, so both the result and the
    // count are tested.
    while (SUCCEEDED(plain->Read(buffer, sizeof buffer, &read)) && read > 0)
      text.append(buffer, read);
    EXPECT_EQ(text, ReadFile(rtf));
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTest, ::testing::ValuesIn(CorpusNames()),
                         [](const auto& info) {
                           std::string name = info.param;
                           // GoogleTest accepts only letters, digits and underscores in a test
                           // name. Two stems that differ only in other characters would collide,
                           // as "a-b" and "a b" both become "a_b", and duplicate names are
                           // rejected.
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(MessageOnStorageTest, NonUnicodeStringsAreAnsweredAsUnicode) {
  auto storage = OpenFile(MsgDir() / "nonUnicodeMail.msg");
  auto message = OpenOnStorage(storage.get());
  std::string json = ReadFile(MsgDir() / "nonUnicodeMail.json");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(json, match, std::regex("\"subject\": \"([^\"]*)\"")));
  EXPECT_EQ(platform::Utf16ToUtf8(TextProp(message.get(), PR_SUBJECT_W)), match[1].str());
  LPSPropValue value = nullptr;
  // The addition moves the property id from 0x0E02 to 0x8D02 and keeps the Unicode type. That is
  // in the range of named properties, from 0x8000 up, and an id without a value there must be
  // reported as not found.
  EXPECT_EQ(HrGetOneProp(message.get(), PR_DISPLAY_BCC_W + 0x7F000000, &value), MAPI_E_NOT_FOUND);
}

// Builds a message with every kind of content, saves it into `storage`, and checks it reads back.
void BuildMessage(IStorage* storage) {
  auto message = OpenOnStorage(storage);
  ASSERT_TRUE(message);
  // The class id is written to the storage itself, not through the message, and CheckMessage reads
  // it back the same way.
  ASSERT_EQ(WriteClassStg(storage, CLSID_MailMessage), S_OK);
  SPropValue props[3]{};
  props[0].ulPropTag = PR_SUBJECT_W;
  props[0].Value.lpszW = const_cast<LPWSTR>(u"Grüße");
  props[1].ulPropTag = PR_MESSAGE_FLAGS;
  props[1].Value.l = 9;
  std::uint8_t body[] = {1, 2, 3};
  props[2].ulPropTag = 0x0FFF0102;
  // The low word 0x0102 of the tag is the binary type, so the value is a byte count and a pointer.
  // The count must match the array.
  props[2].Value.bin = {3, body};
  ASSERT_EQ(message->SetProps(3, props, nullptr), S_OK);

  GUID set = {0x6CE91986, 0xB3C4, 0x2E2C, {0xD5, 0x1E, 0x04, 0x4D, 0x4B, 0x0E, 0xF4, 0x86}};
  MAPINAMEID name{&set, MNID_STRING, {}};
  // Empty braces initialize the first member of the Kind union, the numeric id, so the string name
  // has to be assigned separately.
  name.Kind.lpwstrName = const_cast<LPWSTR>(u"TamberPropGuid");
  LPMAPINAMEID names[] = {&name};
  LPSPropTagArray tags = nullptr;
  // MAPI_CREATE assigns an id if the message does not know the name yet. Only the id is taken from
  // the returned tag; the type is supplied below when the tag is put together.
  ASSERT_EQ(message->GetIDsFromNames(1, names, MAPI_CREATE, &tags), S_OK);
  SPropValue named{};
  named.ulPropTag = PROP_TAG(PT_UNICODE, PROP_ID(tags->aulPropTag[0]));
  named.Value.lpszW = const_cast<LPWSTR>(u"ARCHIVE-ID");
  MAPIFreeBuffer(tags);
  ASSERT_EQ(message->SetProps(1, &named, nullptr), S_OK);

  SPropValue recipient[2]{};
  recipient[0].ulPropTag = PR_DISPLAY_NAME_W;
  recipient[0].Value.lpszW = const_cast<LPWSTR>(u"Jane");
  recipient[1].ulPropTag = PR_RECIPIENT_TYPE;
  recipient[1].Value.l = MAPI_TO;
  // One entry with two property values. The 2 must match the size of the recipient array.
  ADRLIST list{1, {{0, 2, recipient}}};
  ASSERT_EQ(message->ModifyRecipients(MODRECIP_ADD, &list), S_OK);

  ComPtr<IAttach> attach;
  ULONG number = 0;
  ASSERT_EQ(message->CreateAttach(nullptr, 0, &number, attach.Out()), S_OK);
  ComPtr<IUnknown> inner;
  // MAPI_CREATE makes a new message as the data of the attachment, where CheckMessage later opens
  // an existing one with flags 0.
  ASSERT_EQ(attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, MAPI_CREATE | MAPI_MODIFY,
                                 inner.Out()),
            S_OK);
  auto* embedded = static_cast<IMessage*>(inner.get());
  SPropValue innerSubject{};
  innerSubject.ulPropTag = PR_SUBJECT_W;
  innerSubject.Value.lpszW = const_cast<LPWSTR>(u"inner");
  ASSERT_EQ(embedded->SetProps(1, &innerSubject, nullptr), S_OK);
  // Saving goes from the inside out: embedded message, attachment, outer message, then the
  // storage. Each save hands its changes to the level above, so a level saved too early would miss
  // what is saved below it afterwards.
  ASSERT_EQ(embedded->SaveChanges(0), S_OK);
  ASSERT_EQ(attach->SaveChanges(0), S_OK);
  ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
}

// Checks what BuildMessage wrote, so the two must be changed together. The ASSERT macros return
// only from this helper; the calling test carries on but is still marked as failed.
void CheckMessage(IStorage* storage) {
  auto message = OpenOnStorage(storage);
  ASSERT_TRUE(message);
  EXPECT_EQ(TextProp(message.get(), PR_SUBJECT_W), u"Grüße");
  CLSID clsid{};
  EXPECT_EQ(ReadClassStg(storage, &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_MailMessage);
  GUID set = {0x6CE91986, 0xB3C4, 0x2E2C, {0xD5, 0x1E, 0x04, 0x4D, 0x4B, 0x0E, 0xF4, 0x86}};
  MAPINAMEID name{&set, MNID_STRING, {}};
  name.Kind.lpwstrName = const_cast<LPWSTR>(u"TamberPropGuid");
  LPMAPINAMEID names[] = {&name};
  LPSPropTagArray tags = nullptr;
  // The named property is looked up by name again because its id belongs to the message that
  // assigned it. Without MAPI_CREATE an unknown name does not give S_OK, so this also proves that
  // the name was saved.
  ASSERT_EQ(message->GetIDsFromNames(1, names, 0, &tags), S_OK);
  EXPECT_EQ(TextProp(message.get(), PROP_TAG(PT_UNICODE, PROP_ID(tags->aulPropTag[0]))),
            u"ARCHIVE-ID");
  MAPIFreeBuffer(tags);
  ComPtr<IMAPITable> recipients;
  ASSERT_EQ(message->GetRecipientTable(0, recipients.Out()), S_OK);
  EXPECT_EQ(RowCount(recipients.get()), 1u);
  ComPtr<IAttach> attach;
  ASSERT_EQ(message->OpenAttach(0, nullptr, 0, attach.Out()), S_OK);
  ComPtr<IUnknown> inner;
  ASSERT_EQ(attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, inner.Out()), S_OK);
  EXPECT_EQ(TextProp(static_cast<IMessage*>(inner.get()), PR_SUBJECT_W), u"inner");
}

TEST(MessageOnStorageTest, NewMessageReadsBackFromMemoryAndFile) {
  tamber::test::TestRoot root;
  // The block starts with no bytes and grows as the storage is written.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0);
  ASSERT_NE(block, nullptr);
  {
    ComPtr<ILockBytes> bytes;
    // FALSE keeps the memory alive when the byte array is released. The test therefore owns the
    // block across both scopes and frees it once at the end.
    ASSERT_EQ(CreateILockBytesOnHGlobal(block, FALSE, bytes.Out()), S_OK);
    ComPtr<IStorage> storage;
    ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), 0x11002, 0, storage.Out()), S_OK);
    BuildMessage(storage.get());
    HGLOBAL back = nullptr;
    // Growth may have moved the data to another handle, so the current one is fetched while the
    // byte array still exists and replaces the old one.
    ASSERT_EQ(GetHGlobalFromILockBytes(bytes.get(), &back), S_OK);
    block = back;
  }
  // The header of a compound file alone takes 512 bytes, so a larger block shows that content
  // follows it.
  ASSERT_GT(GlobalSize(block), 512u);
  {
    ComPtr<ILockBytes> bytes;
    ASSERT_EQ(CreateILockBytesOnHGlobal(block, FALSE, bytes.Out()), S_OK);
    ComPtr<IStorage> storage;
    ASSERT_EQ(StgOpenStorageOnILockBytes(bytes.get(), nullptr, 0x10012, nullptr, 0, storage.Out()),
              S_OK);
    CheckMessage(storage.get());
  }
  GlobalFree(block);

  std::u16string path = (root.path() / "saved.msg").u16string();
  {
    // The scope releases the storage before the file is opened again below, where OpenFile asks
    // for exclusive access.
    ComPtr<IStorage> storage;
    ASSERT_EQ(StgCreateStorageEx(path.c_str(), 0x11002, STGFMT_STORAGE, 0, nullptr, nullptr,
                                 IID_IStorage, reinterpret_cast<void**>(storage.Out())),
              S_OK);
    BuildMessage(storage.get());
  }
  // The temporary storage lives until the end of the full expression, so it stays open while
  // CheckMessage runs.
  CheckMessage(OpenFile(root.path() / "saved.msg").get());
}

TEST(MessageOnStorageTest, CopyToLeavesOutExactlyTheExcludedProperties) {
  // The temporary storage pointers are released at the end of these statements. From then on the
  // messages rely on the references they hold themselves.
  auto source = OpenOnStorage(OpenFile(MsgDir() / "test1.msg").get());
  auto target = OpenOnStorage(platform::ole::MakeMemoryStorage().get());
  // Laid out like an SPropTagArray, a count followed by the tags, so that it can be cast for
  // CopyTo. The leading 7 must be adjusted whenever a tag is added or removed.
  ULONG excluded[] = {7,
                      PR_ACCESS,
                      PR_BODY_W,
                      PR_RTF_SYNC_BODY_COUNT,
                      PR_RTF_SYNC_BODY_CRC,
                      PR_RTF_SYNC_BODY_TAG_W,
                      PR_RTF_SYNC_PREFIX_COUNT,
                      PR_RTF_SYNC_TRAILING_COUNT};
  ASSERT_EQ(source->CopyTo(0, nullptr, reinterpret_cast<LPSPropTagArray>(excluded), 0, nullptr,
                           &IID_IMessage, target.get(), 0, nullptr),
            S_OK);
  LPSPropTagArray from = nullptr, to = nullptr;
  ASSERT_EQ(source->GetPropList(0, &from), S_OK);
  ASSERT_EQ(target->GetPropList(0, &to), S_OK);
  std::set<ULONG> fromIds, toIds;
  for (ULONG i = 0; i < from->cValues; ++i) {
    // Ids from 0x8000 up belong to named properties and may be numbered differently in each
    // message, so only the fixed ids can be compared. Leaving out the type lets 0x0037001E and
    // 0x0037001F count as the same property, 0x0037.
    if (PROP_ID(from->aulPropTag[i]) < 0x8000) fromIds.insert(PROP_ID(from->aulPropTag[i]));
  }
  for (ULONG i = 0; i < to->cValues; ++i) {
    if (PROP_ID(to->aulPropTag[i]) < 0x8000) toIds.insert(PROP_ID(to->aulPropTag[i]));
  }
  MAPIFreeBuffer(from);
  MAPIFreeBuffer(to);
  // The source must have a body, or its absence from the target would prove nothing about the
  // exclusion.
  EXPECT_TRUE(fromIds.count(PROP_ID(PR_BODY_W)));
  // Starts at 1 because element 0 is the count. Erasing an id that the source does not have does
  // nothing, so not every excluded property needs to be present.
  for (ULONG i = 1; i <= excluded[0]; ++i) fromIds.erase(PROP_ID(excluded[i]));
  // Equal sets rule out both errors: a property lost in the copy and an excluded one that came
  // through.
  EXPECT_EQ(toIds, fromIds);
  EXPECT_EQ(TextProp(target.get(), PR_SUBJECT_W), TextProp(source.get(), PR_SUBJECT_W));
}

// Writes a property as raw bytes through its stream. Unlike SetProps with a string pointer, this
// passes an explicit length, so bytes behind a NUL are written too.
void WriteStream(IMAPIProp* object, ULONG tag, const std::string& bytes) {
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(object->OpenProperty(tag, &IID_IStream, 0, MAPI_CREATE | MAPI_MODIFY, unknown.Out()),
            S_OK);
  auto* stream = static_cast<IStream*>(unknown.get());
  ULONG written = 0;
  ASSERT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
  ASSERT_EQ(stream->Commit(STGC_DEFAULT), S_OK);
}

// Returns the bytes of the property's stream without interpreting them, so a NUL does not end the
// result as it does in TextProp. Strings of the Unicode type come back as UTF-16 bytes.
std::string ReadStream(IMAPIProp* object, ULONG tag) {
  ComPtr<IUnknown> unknown;
  if (FAILED(object->OpenProperty(tag, &IID_IStream, 0, 0, unknown.Out()))) return "<absent>";
  auto* stream = static_cast<IStream*>(unknown.get());
  std::string bytes;
  char buffer[64];
  ULONG read = 0;
  while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0)
    bytes.append(buffer, read);
  return bytes;
}

// A string value ends at its first NUL, but a copy and a saved file keep every byte of the
// property's stream, in the message and in its attachments.
TEST(MessageOnStorageTest, CopyAndSaveKeepTheTextAfterANul) {
  using namespace std::string_literals;
  tamber::test::TestRoot root;
  // The s suffix builds the string from the full length of the literal; without it the text would
  // end at the NUL. The body has 12 units, the NUL and 40 more, so 53 units or 106 bytes, which is
  // more than one buffer of ReadStream.
  const std::u16string body = u"first half\r\n\0second half: the contract number is 4711"s;
  const std::string bodyBytes(reinterpret_cast<const char*>(body.data()), body.size() * 2);
  const std::string subject = "before\0after"s;
  // The low word gives the type: 0x001E is an 8-bit string and 0x001F a Unicode one. The test
  // thereby covers both kinds.
  constexpr ULONG kSubjectA = 0x0037001E, kAttachNameW = 0x3707001F;

  auto source = OpenOnStorage(platform::ole::MakeMemoryStorage().get());
  WriteStream(source.get(), PR_BODY_W, bodyBytes);
  WriteStream(source.get(), kSubjectA, subject);
  ComPtr<IAttach> attach;
  ULONG number = 0;
  ASSERT_EQ(source->CreateAttach(nullptr, 0, &number, attach.Out()), S_OK);
  WriteStream(attach.get(), kAttachNameW, bodyBytes);
  ASSERT_EQ(attach->SaveChanges(0), S_OK);
  ASSERT_EQ(source->SaveChanges(KEEP_OPEN_READWRITE), S_OK);

  const std::u16string path = (root.path() / "copy.msg").u16string();
  {
    ComPtr<IStorage> storage;
    ASSERT_EQ(StgCreateStorageEx(path.c_str(), 0x11002, STGFMT_STORAGE, 0, nullptr, nullptr,
                                 IID_IStorage, reinterpret_cast<void**>(storage.Out())),
              S_OK);
    auto target = OpenOnStorage(storage.get());
    // With no exclusion list everything is copied, the attachment included.
    ASSERT_EQ(
        source->CopyTo(0, nullptr, nullptr, 0, nullptr, &IID_IMessage, target.get(), 0, nullptr),
        S_OK);
    ASSERT_EQ(target->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
  }
  auto copy = OpenOnStorage(OpenFile(root.path() / "copy.msg").get());
  EXPECT_EQ(ReadStream(copy.get(), PR_BODY_W), bodyBytes);
  EXPECT_EQ(ReadStream(copy.get(), kSubjectA), subject);
  EXPECT_EQ(TextProp(copy.get(), PR_BODY_W), u"first half\r\n");  // the value, as MAPI gives it
  ComPtr<IAttach> copiedAttach;
  ASSERT_EQ(copy->OpenAttach(0, nullptr, 0, copiedAttach.Out()), S_OK);
  EXPECT_EQ(ReadStream(copiedAttach.get(), kAttachNameW), bodyBytes);
}

// Where the opening of a damaged file stops: each damage must be caught, never read as a message.
enum class Stop { OpenStorage, OpenMessage, GetProps, Nowhere };

// Goes through the same steps as a normal open and returns the first one that fails, with its code
// in result. Nowhere comes with S_OK and means that the damage went unnoticed.
Stop OpenDamaged(const fs::path& path, HRESULT& result) {
  ComPtr<IStorage> storage;
  const std::u16string name = path.u16string();
  result = StgOpenStorage(name.c_str(), nullptr, STGM_READ, nullptr, 0, storage.Out());
  if (FAILED(result)) return Stop::OpenStorage;
  ComPtr<IMessage> message;
  result = OpenIMsgOnIStg(nullptr, MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer, nullptr,
                          nullptr, storage.get(), nullptr, 0, 0, message.Out());
  if (FAILED(result)) return Stop::OpenMessage;
  ULONG count = 0;
  LPSPropValue values = nullptr;
  result = message->GetProps(nullptr, MAPI_UNICODE, &count, &values);
  MAPIFreeBuffer(values);
  // Compares with S_OK instead of using FAILED, because GetProps reports single unreadable
  // properties with a warning, which is a success code.
  return result != S_OK ? Stop::GetProps : Stop::Nowhere;
}

// Rewrites the property stream of a copy of |good| at |path| with |edit|.
void DamagePropertyStream(const fs::path& good, const fs::path& path,
                          const std::function<void(std::string&)>& edit) {
  fs::copy_file(good, path, fs::copy_options::overwrite_existing);
  ComPtr<IStorage> storage;
  const std::u16string name = path.u16string();
  ASSERT_EQ(StgOpenStorage(name.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                           storage.Out()),
            S_OK);
  ComPtr<IStream> stream;
  // This is the property stream of the message itself; those of its recipients and attachments lie
  // in storages of their own and stay as they are.
  ASSERT_EQ(storage->OpenStream(u"__properties_version1.0", nullptr,
                                STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, stream.Out()),
            S_OK);
  STATSTG stat{};
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
  ULONG done = 0;
  ASSERT_EQ(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &done), S_OK);
  edit(bytes);
  LARGE_INTEGER start{};
  // Reading left the position at the end of the stream, so it must go back to the start before the
  // write.
  ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  ULARGE_INTEGER size{};
  size.QuadPart = bytes.size();
  // The size is set first because a write alone does not shorten a stream: cut to 12 bytes, it
  // would otherwise keep its old tail.
  ASSERT_EQ(stream->SetSize(size), S_OK);
  ASSERT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &done), S_OK);
  stream.Reset();
  ASSERT_EQ(storage->Commit(0), S_OK);
}

TEST(MessageOnStorageTest, DamagedFilesFailCleanly) {
  tamber::test::TestRoot root;
  const fs::path goodPath = MsgDir() / "Subject.msg";
  const std::string good = ReadFile(goodPath);
  // A case either gives the whole file in bytes or an edit in damage. The loop chooses by whether
  // damage is set.
  struct Case {
    const char* name;
    std::string bytes;  // empty: made by |damage| from the good file
    std::function<void(std::string&)> damage;
    Stop stop;
  };
  std::string badSignature = good;
  badSignature[0] = 'X';
  const std::vector<Case> cases = {
      {"cut in half", good.substr(0, good.size() / 2), nullptr, Stop::OpenStorage},
      {"first sector only", good.substr(0, 600), nullptr, Stop::OpenStorage},
      {"zeros", std::string(good.size(), '\0'), nullptr, Stop::OpenStorage},
      {"no signature", badSignature, nullptr, Stop::OpenStorage},
      {"property stream cut inside its header", "", [](std::string& b) { b.resize(12); },
       Stop::OpenMessage},
      {"every value size beyond its stream", "",
       [](std::string& b) {
         // Entries of 16 bytes follow a header of 32: the tag in bytes 0 to 3, low byte first, and
         // the value from byte 8. Setting the first two bytes makes the type 0x001F and keeps the
         // id, and the size becomes 0x7F7F7F7F, far more than any stream in the file holds.
         for (size_t at = 32; at + 16 <= b.size(); at += 16) {
           b[at] = 0x1F;  // PT_UNICODE: the value is a size and a stream of its own
           b[at + 1] = 0;
           for (int i = 8; i < 12; ++i) b[at + i] = '\x7F';
         }
       },
       Stop::OpenMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = root.path() / (std::string(c.name) + ".msg");
    if (c.damage) {
      DamagePropertyStream(goodPath, path, c.damage);
    } else {
      // The temporary stream is closed at the end of the statement, so the file is complete before
      // OpenDamaged reads it.
      std::ofstream(path, std::ios::binary) << c.bytes;
    }
    HRESULT result = S_OK;
    // The step is checked as well as the failure, so damage that is noticed later or earlier than
    // expected also fails the test. The casts to int let GoogleTest print the values readably.
    EXPECT_EQ(static_cast<int>(OpenDamaged(path, result)), static_cast<int>(c.stop));
    EXPECT_NE(result, S_OK);
  }
}

}  // namespace

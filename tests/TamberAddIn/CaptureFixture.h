// A mail profile with messages to capture and an add-in object set up as an archiving run leaves
// it for capture: the namespace, the store in work and its stamp tags, the archive's security.
// Helpers read a captured record's data back as a message, so tests compare it with the original.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Common/SQL/StorageResults.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiFaults.h"
#include "Platform/Mapi/MapiSession.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/MsgFileIo.h"
#include "Platform/Mapi/StoreEntryId.h"
#include "Platform/Mapi/StoreFolder.h"
#include "Platform/Outlook/Application.h"
#include "Platform/Outlook/MAPIFolder.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/GlobalMemory.h"
#include "Platform/Win32/KnownFolders.h"
#include "Platform/Win32/PrivateFolders.h"
#include "Platform/ZipEngine/CZipArchive.h"
#include "TamberAddIn/Connect.h"
#include "tests/Support/TestRoot.h"

namespace capturetest {

namespace fs = std::filesystem;
using platform::ComPtr;
using namespace platform::mapi;

// A MAPI property tag holds the property id in its high word and the value type in its low word.
// Here the id is 0x0017 and the type 0x0003, a 32-bit integer, so the tag fits the number list of
// Generate.
inline constexpr ULONG kImportance = 0x00170003;
// A named property is identified by its set and its name together, so NamedTag must look names up
// in this set; the same name in another set would get another id.
inline constexpr GUID kTamberPropSet = {
    0x6CE91986, 0xB3C4, 0x2E2C, {0xD5, 0x1E, 0x04, 0x4D, 0x4B, 0x0E, 0xF4, 0x86}};

// One attachment of a generated message: which name columns it has, and its bytes.
struct AttachmentSpec {
  // An empty name means the attachment gets no such property at all, rather than one holding an
  // empty string.
  std::u16string longName, shortName, displayName;
  size_t size = 0;
};

// Import and Generate put a message in the inbox and give its id. Stored reads that message as
// MessageData, while CompoundFileOf and ReadCopy turn a captured record into the same form, and
// ExpectCopyCarries compares the two. Helpers that return a value use EXPECT, because ASSERT can
// only return from a void function; after a failure in them the test goes on.
class CaptureFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fault settings are shared by the whole process, so they are cleared here as well as in
    // TearDown.
    MapiFaults::Reset();
    // The add-in's log, so that a failing case can be read up.
    LOGGER::CBWLog::Instance().SetFileName(platform::FromFsPath(root.path() / "capture.log"));
    LOGGER::CBWLog::Instance().StartLogging();
    profile = root.path() / "profile";
    ASSERT_EQ(CreateMailProfile(profile, u"Personal Folders"), S_OK);
    ASSERT_EQ(platform::outlook::Application::Start(profile, application), S_OK);
    ns = application->GetNamespace(u"MAPI");
    ComPtr<IMAPISession> session;
    ASSERT_EQ(ns->GetMAPIOBJECT()->QueryInterface(IID_IMAPISession,
                                                  reinterpret_cast<void**>(session.Out())),
              S_OK);
    // The cast relies on the session being the platform's own MapiSession; an IMAPISession of
    // another class would not fit it.
    store = static_cast<MapiSession*>(session.get())->DefaultStore();
    // The folder's entry id arrives as hex text. It is parsed to bytes and decoded, and just the
    // object GUID is kept, since EntryIdOf builds the full id again when a folder or message is
    // opened.
    inbox = StoreEntryId::Decode(
                *ParseHexText(ns->GetDefaultFolder(platform::outlook::olFolderInbox)->GetEntryID()))
                ->object;
    // This has to come before the NamedTag calls below, which resolve their names through
    // inboxFolder.
    inboxFolder = OpenFolder(inbox);

    connect = ComPtr<CConnect>(new CConnect());
    connect->m_pMapi = ns;
    connect->m_strCurrentStoreID = HexText(store->StoreEntryId()).c_str();
    connect->m_ulPropGuidTag = NamedTag(u"TamberPropGuid");
    connect->m_ulPropInfoTag = NamedTag(u"TamberPropInfo");
    ASSERT_TRUE(connect->m_Options.IsUsingCompression());  // the default
  }

  void TearDown() override {
    // A fatal assertion in SetUp can end it before connect exists, and TearDown still runs then.
    if (connect) connect->FreeMailsVector();
    MapiFaults::Reset();
    // Logging stops before the file is read back below, and the log is printed only for a failed
    // case.
    LOGGER::CBWLog::Instance().StopLogging();
    if (HasFailure()) {
      std::ifstream log(root.path() / "capture.log");
      std::cerr << log.rdbuf();
    }
  }

  // The folder or message `object` of the store, opened as the folder walk opens them.
  template <class Interface>
  ComPtr<Interface> OpenEntry(EntryKind kind, const GUID& object) {
    // The kind must match the Interface argument, because the result is cast with static_cast and
    // nothing asks the object which interfaces it has.
    platform::mapi::Bytes id = store->EntryIdOf(kind, object);
    ComPtr<IUnknown> opened;
    EXPECT_EQ(
        OpenStoreEntry(store, static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(id.data()),
                       MAPI_BEST_ACCESS, nullptr, opened.Out()),
        S_OK);
    // Detach gives up the reference without releasing it, so the returned pointer carries it on
    // after opened goes out of scope.
    return ComPtr<Interface>(static_cast<Interface*>(opened.Detach()));
  }
  ComPtr<IMAPIFolder> OpenFolder(const GUID& folder) {
    return OpenEntry<IMAPIFolder>(EntryKind::Folder, folder);
  }
  ComPtr<IMessage> OpenMessage(const GUID& message) {
    return OpenEntry<IMessage>(EntryKind::Message, message);
  }

  // Gives the full tag of a string-named property in the Tamber set, creating the id if the name
  // is not yet known.
  ULONG NamedTag(const char16_t* name) {
    MAPINAMEID id{};
    GUID set = kTamberPropSet;
    id.lpguid = &set;
    id.ulKind = MNID_STRING;
    id.Kind.lpwstrName = const_cast<char16_t*>(name);
    LPMAPINAMEID ids[] = {&id};
    LPSPropTagArray tags = nullptr;
    EXPECT_EQ(inboxFolder->GetIDsFromNames(1, ids, MAPI_CREATE, &tags), S_OK);
    // GetIDsFromNames gives tags without a usable type, so the Unicode string type is put in the
    // low word: 0x80010000 would become 0x8001001F.
    const ULONG tag = CHANGE_PROP_TYPE(tags->aulPropTag[0], PT_UNICODE);
    MAPIFreeBuffer(tags);
    return tag;
  }

  GUID Import(const char* corpusName) {
    GUID message{};
    EXPECT_EQ(
        store->ImportMessageFile(tamber::test::FixturesDir() / "msg" / corpusName, inbox, message),
        S_OK);
    return message;
  }

  // The standard fixes the output of mt19937, so a given seed and size yield the same bytes in
  // every run.
  static std::vector<BYTE> RandomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::vector<BYTE> bytes(size);
    for (auto& b : bytes) b = static_cast<BYTE>(generator());
    return bytes;
  }

  // A saved message in the inbox with the given text, binary and number properties and
  // attachments; gives its id.
  GUID Generate(std::vector<std::pair<ULONG, std::u16string>> texts,
                std::vector<std::pair<ULONG, std::string>> binaries,
                std::vector<std::pair<ULONG, LONG>> numbers,
                const std::vector<AttachmentSpec>& attachments = {}) {
    ComPtr<IMessage> message;
    EXPECT_EQ(inboxFolder->CreateMessage(nullptr, 0, message.Out()), S_OK);
    std::vector<SPropValue> values;
    // Each SPropValue points into the caller's string, so the loop must bind by reference; a copy
    // made per pass would be gone before SetProps reads it. The same holds for the binaries below.
    for (auto& [tag, text] : texts) {
      SPropValue value{};
      value.ulPropTag = tag;
      value.Value.lpszW = text.data();
      values.push_back(value);
    }
    for (auto& [tag, bytes] : binaries) {
      SPropValue value{};
      value.ulPropTag = tag;
      value.Value.bin = {static_cast<ULONG>(bytes.size()), reinterpret_cast<LPBYTE>(bytes.data())};
      values.push_back(value);
    }
    for (auto& [tag, number] : numbers) {
      SPropValue value{};
      value.ulPropTag = tag;
      value.Value.l = number;
      values.push_back(value);
    }
    EXPECT_EQ(message->SetProps(static_cast<ULONG>(values.size()), values.data(), nullptr), S_OK);
    // A value ends at its first NUL; text after one reaches the store through the stream.
    for (auto& [tag, text] : texts)
      if (text.find(u'\0') != std::u16string::npos) WriteStream(message.get(), tag, text);
    // Attachments get seeds 1, 2, 3 and so on in list order, so their contents differ and a mix-up
    // between two of them can show.
    unsigned seed = 1;
    for (const AttachmentSpec& spec : attachments) {
      ComPtr<IAttach> attach;
      ULONG number = 0;
      EXPECT_EQ(message->CreateAttach(nullptr, 0, &number, attach.Out()), S_OK);
      std::vector<BYTE> data = RandomBytes(spec.size, seed++);
      // These copies must live until SetProps below, since the property values point into them.
      // The order matches nameTags, index by index.
      std::u16string names[] = {spec.longName, spec.shortName, spec.displayName};
      const ULONG nameTags[] = {PR_ATTACH_LONG_FILENAME_W, PR_ATTACH_FILENAME_W, PR_DISPLAY_NAME_W};
      std::vector<SPropValue> props;
      SPropValue method{};
      method.ulPropTag = PR_ATTACH_METHOD;
      method.Value.l = ATTACH_BY_VALUE;
      props.push_back(method);
      SPropValue bin{};
      bin.ulPropTag = PR_ATTACH_DATA_BIN;
      bin.Value.bin = {static_cast<ULONG>(data.size()), data.data()};
      props.push_back(bin);
      // The size a store reports for the attachment (the stand-in does not compute it).
      SPropValue size{};
      size.ulPropTag = ::PR_ATTACH_SIZE;  // the store interfaces' (Internet mail has one too)
      size.Value.l = static_cast<LONG>(spec.size);
      props.push_back(size);
      for (int i = 0; i < 3; ++i) {
        if (names[i].empty()) continue;
        SPropValue name{};
        name.ulPropTag = nameTags[i];
        name.Value.lpszW = names[i].data();
        props.push_back(name);
      }
      EXPECT_EQ(attach->SetProps(static_cast<ULONG>(props.size()), props.data(), nullptr), S_OK);
      // An attachment has to be saved before its message; the message's own SaveChanges is what
      // makes both permanent.
      EXPECT_EQ(attach->SaveChanges(0), S_OK);
    }
    EXPECT_EQ(message->SaveChanges(0), S_OK);
    // The entry id is read only after the save, as a new message need not have one earlier.
    LPSPropValue id = nullptr;
    EXPECT_EQ(HrGetOneProp(message.get(), PR_ENTRYID, &id), S_OK);
    GUID guid = StoreEntryId::Decode(
                    platform::mapi::Bytes(id->Value.bin.lpb, id->Value.bin.lpb + id->Value.bin.cb))
                    ->object;
    MAPIFreeBuffer(id);
    return guid;
  }

  // Replaces the property's whole value through a stream. The message must still be saved
  // afterwards, as Generate does. A failed ASSERT leaves only this helper, not its caller.
  static void WriteStream(IMessage* message, ULONG tag, const std::u16string& text) {
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(message->OpenProperty(tag, &IID_IStream, 0, MAPI_CREATE | MAPI_MODIFY, unknown.Out()),
              S_OK);
    auto* stream = static_cast<IStream*>(unknown.get());
    // The length is in bytes and takes in embedded NULs but no terminator: five characters with a
    // NUL in the middle give 10.
    const ULONG size = static_cast<ULONG>(text.size() * sizeof(char16_t));
    ULONG written = 0;
    ASSERT_EQ(stream->Write(text.data(), size, &written), S_OK);
    ASSERT_EQ(written, size);
    ASSERT_EQ(stream->Commit(STGC_DEFAULT), S_OK);
  }

  // Secured and compressed are set independently, so a test can run all four combinations. The key
  // set here is the one CompoundFileOf unpacks with.
  void SetSecurity(BOOL bSecure, BOOL bCompress) {
    connect->m_SecurityOptions.bSecure = bSecure;
    connect->m_SecurityOptions.strArchiveKey = bSecure ? kKey : u"";
    // The option as the user's custom options file gives it.
    const fs::path file = root.path() / "cusoptions.xml";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // LoadCustomOptions reads it.
    std::ofstream(file) << "<?xml version=\"1.0\"?>\r\n<CustomOptions><m_bCompressed Value=\""
                        << (bCompress ? "TRUE" : "FALSE") << "\"/></CustomOptions>";
    ASSERT_TRUE(connect->m_Options.LoadCustomOptions(platform::FromFsPath(file)));
    ASSERT_EQ(connect->m_Options.IsUsingCompression(), bCompress);
  }

  // The message as the store holds it.
  MessageData Stored(const GUID& message) {
    MessageData data;
    EXPECT_EQ(store->LoadMessage(message, *store->FolderOfMessage(message), data), S_OK);
    return data;
  }

  // Copies the bytes out while the handle is locked; the record keeps its handle. The length comes
  // from DataSize, because a global memory block may be larger than what was asked for.
  static std::vector<BYTE> DataOf(const MAIL_INFO& record) {
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(record.hData));
    std::vector<BYTE> data(bytes, bytes + record.DataSize);
    GlobalUnlock(record.hData);
    return data;
  }

  // The compound-file message a record carries, unpacked with the key when it is packed;
  // `entryName` receives the container entry's name.
  std::vector<BYTE> CompoundFileOf(const MAIL_INFO& record, std::u16string* entryName = nullptr) {
    std::vector<BYTE> data = DataOf(record);
    // An unpacked record is returned as it stands, and entryName is then left untouched.
    if (!(record.Flags & TAMBER_FLAG_ZIPPED)) return data;
    CZipMemFile in(data.data(), static_cast<UINT>(data.size()), 0);
    CZipArchive zip;
    zip.Open(in, CZipArchive::zipOpen);
    // The password has to be set before the entry is extracted.
    if (record.Flags & TAMBER_FLAG_SECURED) zip.SetPassword(kKey);
    EXPECT_EQ(zip.GetCount(), 1);
    if (entryName) *entryName = zip.GetFileInfo(0)->GetFileName().str();
    CZipMemFile out;
    zip.ExtractFile(0, out);
    zip.Close();
    std::vector<BYTE> bytes(out.GetData(), out.GetData() + out.GetLength());
    return bytes;
  }

  // Reads a compound-file message written to `file`.
  static void ReadCopy(const fs::path& file, const std::vector<BYTE>& bytes, MessageData& data,
                       NamedPropertyMap& names) {
    // Binary mode keeps Windows from altering newline bytes, and the temporary stream is closed
    // before the file is read below.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(ReadMessageFile(file, data, names), S_OK);
  }

  // Every property of the original is in the copy with the same value, but the left-out ones,
  // which the copy must not carry. Named properties are matched by name.
  void ExpectCopyCarries(const MessageData& original, const MessageData& copy,
                         const NamedPropertyMap& copyNames, const std::set<ULONG>& leftOut) {
    // The check runs from original to copy, so an extra property in the copy goes unnoticed unless
    // it is in leftOut. That set holds property ids as the original's store numbers them, not full
    // tags.
    for (const auto& [id, value] : original.props) {
      ULONG copyId = id;
      // Ids from 0x8000 up are assigned per store or file, so one name may be 0x8005 in the store
      // and 0x8000 in the copy. The id is translated by way of the name.
      if (id >= 0x8000) {
        const PropertyName* name = store->SharedNames()->NameOf(id);
        ASSERT_TRUE(name);
        auto found = copyNames.Find(*name);
        if (!found) {
          EXPECT_TRUE(leftOut.count(id)) << "named property missing: " << std::hex << id;
          continue;
        }
        copyId = *found;
      }
      auto it = copy.props.find(copyId);
      if (leftOut.count(id)) {
        EXPECT_EQ(it, copy.props.end()) << "left-out property copied: " << std::hex << id;
        continue;
      }
      // This must be fatal, as the lines below dereference the iterator.
      ASSERT_NE(it, copy.props.end()) << "property missing: " << std::hex << id;
      EXPECT_EQ(it->second.bytes, value.bytes) << std::hex << id;
      EXPECT_EQ(it->second.items, value.items) << std::hex << id;
    }
    // Recipients are paired by position, so equal counts are needed before indexing. Named
    // properties are skipped here and for attachments, since their ids may differ.
    ASSERT_EQ(copy.recipients.size(), original.recipients.size());
    for (size_t i = 0; i < original.recipients.size(); ++i)
      for (const auto& [id, value] : original.recipients[i].props)
        if (id < 0x8000) {
          // A property missing from the copied recipient makes at() throw, which fails the test.
          EXPECT_EQ(copy.recipients[i].props.at(id).bytes, value.bytes);
        }
    ASSERT_EQ(copy.attachments.size(), original.attachments.size());
    for (size_t i = 0; i < original.attachments.size(); ++i)
      for (const auto& [id, value] : original.attachments[i].props)
        if (id < 0x8000 && copy.attachments[i].props.count(id)) {
          // For attachments, only properties present on both sides are compared; one missing from
          // the copy is passed over.
          EXPECT_EQ(copy.attachments[i].props.at(id).bytes, value.bytes) << std::hex << id;
        }
  }

  static constexpr const char16_t* kKey = u"0123456789ABCDEF0123456789ABCDE";
  static constexpr const char16_t* kArchiveGUID = u"00112233445566778899AABBCCDDEEFF";

  // Declared first and so destroyed last, after the objects that work with the profile beneath it.
  tamber::test::TestRoot root;
  fs::path profile;
  ComPtr<platform::outlook::Application> application;
  ComPtr<platform::outlook::NameSpace> ns;
  std::shared_ptr<MailStore> store;
  GUID inbox{};
  ComPtr<IMAPIFolder> inboxFolder;
  // Declared last, so it is released first, while the namespace and store are still held.
  ComPtr<CConnect> connect;
};

}  // namespace capturetest

#include "tests/TamberAddIn/ArchiveProfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <utility>

#include "Common/SQL/StorageResults.h"
#include "Platform/FastFind/FastFind.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/PropertyValue.h"
#include "Platform/Outlook/NameSpace.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Win32/TextConversion.h"
#include "tests/TamberAddIn/ArchiveReadBack.h"
#include "tests/TamberAddIn/MailGenerator.h"

namespace tamber::test {

namespace fs = std::filesystem;
using platform::ComPtr;

namespace {

// Counted in the 100-nanosecond steps since 1601 that MAPI delivery times use, this is 15 March
// 2024, 18:13:20 UTC.
constexpr ULONGLONG kMarch2024 = 133'550'000'000'000'000ULL;

}  // namespace

ArchiveProfile::ArchiveProfile(const fs::path& sharedArchive) {
  if (const char* log = std::getenv("TAMBER_TEST_LOG")) {
    LOGGER::CBWLog::Instance().SetFileName(CString::FromUtf8(log));
    LOGGER::CBWLog::Instance().SetAdvancedLog(true);
    LOGGER::CBWLog::Instance().StartLogging();
  }
  profile = root.path() / "profile";
  // With a shared archive given, several profiles can write to one archive folder; each still has
  // its mail profile under its own root.
  archive = sharedArchive.empty() ? root.path() / "archive" : sharedArchive;
  EXPECT_EQ(platform::mapi::CreateMailProfile(profile, u"Personal Folders"), S_OK);
  EXPECT_EQ(platform::outlook::Application::Start(profile, application), S_OK);
  connect = ComPtr<CConnect>(new CConnect());
  connect->m_pMapi = application->GetNamespace(u"MAPI");
  ComPtr<IUnknown> mapiObject = connect->m_pMapi->GetMAPIOBJECT();
  IMAPISession* raw = nullptr;
  EXPECT_EQ(mapiObject->QueryInterface(IID_IMAPISession, reinterpret_cast<void**>(&raw)), S_OK);
  connect->m_pMapiSession = ComPtr<IMAPISession>(raw);
  session = ComPtr<platform::mapi::MapiSession>(static_cast<platform::mapi::MapiSession*>(raw));
  // QueryInterface gave one reference, which the add-in's pointer took over. The session pointer
  // holds the same object, so it needs a second one; without it the object would be released once
  // too often.
  raw->AddRef();
  store = session->DefaultStore();
  connect->m_strArchiveLocation = CString::FromUtf8(archive.string());
  connect->m_Options.SetArchiveLocation(connect->m_strArchiveLocation);
  connect->m_bRunning = TRUE;
  // The add-in's texts, so that its error reports read as the user would see them.
  platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
  connect->m_hResourceModule = LoadLibraryW(u"TamberAddInRes.dll");
  connect->FillJunkFoldersList();
  connect->FillDeletedItemsFoldersList();
  connect->FillOutboxFoldersList();
}

ArchiveProfile::~ArchiveProfile() {
  if (!connect) return;  // a test that let the add-in object go
  // A test may have ended its walk already or never begun one; EndStoreWalk copes with both.
  EndStoreWalk();
  if (connect->m_hResourceModule) FreeLibrary(connect->m_hResourceModule);
  connect->m_hResourceModule = nullptr;
  connect->m_pIndex.reset();
  connect->m_SQL.CloseDB();
}

// Looks only at the direct children of the parent, or of the root folder when the parent is null,
// and returns the first with exactly this name. A missing folder fails the test and yields
// GUID_NULL.
GUID ArchiveProfile::Folder(const std::u16string& name, const GUID* parent) {
  for (const GUID& child : store->ChildFolders(parent ? *parent : store->RootFolder())) {
    if (platform::mapi::UnicodeOf(store->FolderProps(child)[PROP_ID(PR_DISPLAY_NAME_W)]) == name)
      return child;
  }
  ADD_FAILURE() << "no folder " << platform::Utf16ToUtf8(name);
  return GUID_NULL;
}

GUID ArchiveProfile::AddFolder(const GUID& parent, const std::u16string& name) {
  GUID folder{};
  EXPECT_EQ(store->CreateFolder(parent, name, u"", u"IPF.Note", false, folder), S_OK);
  return folder;
}

ComPtr<IMAPIFolder> ArchiveProfile::OpenFolder(const GUID& folder) {
  auto id = store->EntryIdOf(platform::mapi::EntryKind::Folder, folder);
  ComPtr<IUnknown> object;
  ULONG type = 0;
  EXPECT_EQ(
      session->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(id.data()),
                         nullptr, MAPI_BEST_ACCESS, &type, object.Out()),
      S_OK);
  // Detach gives up the reference without releasing it, so the typed pointer takes it over and the
  // count stays right.
  return ComPtr<IMAPIFolder>(static_cast<IMAPIFolder*>(object.Detach()));
}

// Unlike OpenFolder, a failed open is no test failure: the result is empty, which lets callers ask
// about messages that may have been removed.
ComPtr<IMessage> ArchiveProfile::OpenMessage(const GUID& message) {
  auto id = store->EntryIdOf(platform::mapi::EntryKind::Message, message);
  ComPtr<IUnknown> object;
  ULONG type = 0;
  const HRESULT hr =
      session->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(id.data()),
                         nullptr, MAPI_BEST_ACCESS, &type, object.Out());
  if (FAILED(hr)) return {};
  return ComPtr<IMessage>(static_cast<IMessage*>(object.Detach()));
}

GUID ArchiveProfile::AddMail(const GUID& folder, const std::u16string& subject,
                             const std::u16string& body, const std::u16string& messageClass,
                             ULONGLONG deliveryTime) {
  MailFields mail;
  mail.messageClass = messageClass;
  mail.subject = subject;
  mail.body = body;
  mail.senderName = u"Ann Archer";
  mail.senderAddress = u"ann@example.org";
  mail.displayTo = u"Bob Builder";
  // Zero means the caller does not care about the time; the fixed default keeps such mails the
  // same from run to run.
  mail.deliveryTime = deliveryTime ? deliveryTime : kMarch2024;
  GUID id{};
  EXPECT_EQ(WriteMail(OpenFolder(folder).get(), mail, id), S_OK);
  return id;
}

// Messages that do not open or have no subject are left out, so the result can be shorter than the
// folder's own list.
std::vector<std::pair<std::u16string, GUID>> ArchiveProfile::Messages(const GUID& folder) {
  std::vector<std::pair<std::u16string, GUID>> found;
  for (const GUID& message : store->MessagesIn(folder)) {
    ComPtr<IMessage> opened = OpenMessage(message);
    LPSPropValue subject = nullptr;
    if (opened && SUCCEEDED(HrGetOneProp(opened.get(), PR_SUBJECT_W, &subject)))
      found.emplace_back(subject->Value.lpszW, message);
    // The subject was copied into the result above, so its buffer can go; after a failed read the
    // pointer is still null, which MAPIFreeBuffer accepts.
    MAPIFreeBuffer(subject);
  }
  return found;
}

std::vector<ArchivedRow> ArchiveProfile::Rows() const { return ReadArchiveRows(archive); }

std::vector<std::u16string> ArchiveProfile::Search(const char16_t* query) const {
  return IndexHits(archive, query);
}

std::u16string ArchiveProfile::Stamp(const GUID& message, const char16_t* name) {
  ComPtr<IMessage> opened = OpenMessage(message);
  return opened ? NamedText(opened.get(), name) : u"<gone>";
}

std::u16string ArchiveProfile::GuidStamp(const GUID& message) {
  return Stamp(message, u"TamberPropGuid");
}

std::u16string ArchiveProfile::InfoStamp(const GUID& message) {
  return Stamp(message, u"TamberPropInfo");
}

// Opens what the steps of a run need and returns the GUID text that ReadFolderMessages takes. The
// walk uses the first store of the set only. EndStoreWalk must follow to give back both the store
// and the set.
CString ArchiveProfile::BeginStoreWalk() {
  CConnect& c = *connect.get();
  EXPECT_EQ(c.PrepareIndexWriter(), TAMBER_SUCCESS);
  m_stores = c.GetPSTsSet(FALSE);
  EXPECT_NE(m_stores, nullptr);
  m_walkStore = c.GetMsgStore(m_stores, 0, FALSE);
  EXPECT_NE(m_walkStore, nullptr);
  CString guid;
  EXPECT_EQ(c.PrepareArchiveSecurity(guid), TAMBER_SUCCESS);
  EXPECT_EQ(c.OpenNewestDatabase(), TAMBER_SUCCESS);
  return guid;
}

void ArchiveProfile::EndStoreWalk() {
  CConnect& c = *connect.get();
  c.FreeMailsVector();
  c.ReleaseWritingBatch();
  c.m_SQL.CloseDB();
  // The store goes before the set it was taken from. The exchange leaves null behind, so a second
  // call, such as the destructor's, frees neither again.
  if (m_walkStore) c.FreeMsgStore(std::exchange(m_walkStore, nullptr), FALSE);
  if (m_stores) c.FreePSTsSet(std::exchange(m_stores, nullptr));
}

// Leaves the archive as a run would that died with these batches in flight. Each batch has its
// rows written; its cut then decides whether they are deleted again, kept without an index, or
// indexed too. With finished at 2 in a batch of five, the first two originals are also finished
// and the other three are not.
void ArchiveProfile::CutOffRun(const std::vector<CutBatch>& batches) {
  CConnect& c = *connect.get();
  // As a run starts: interrupted batches first, then the store.
  c.FinishInterruptedBatch();
  const CString guid = BeginStoreWalk();
  std::vector<WRITTEN_BATCH> inFlight;
  for (const CutBatch& batch : batches) {
    ComPtr<IMAPIFolder> folder = OpenFolder(batch.folder);
    EXPECT_EQ(c.ReadFolderMessages(folder.get(), guid, u"Inbox"), TAMBER_SUCCESS);
    c.HandOverBatch(folder.get());
    for (MAIL_INFO& record : c.m_WritingBatch.records) CConnect::CompleteRecordText(record);
    EXPECT_EQ(c.WriteBatchRows(), TAMBER_SUCCESS);
    if (batch.cut == CutAfter::kRowsJournal) {
      // The commit never came: the rows the journal names were never stored.
      for (MAIL_INFO& record : c.m_WritingBatch.records) {
        if (record.MessageID > 0) {
          EXPECT_EQ(c.m_SQL.DeleteMessage(record.MessageID), TAMBER_SUCCESS);
        }
      }
    }
    if (batch.cut == CutAfter::kIndex) {
      EXPECT_EQ(c.IndexBatch(), TAMBER_SUCCESS);
    }
    EXPECT_LE(batch.finished, c.m_WritingBatch.records.size());
    // The check above does not stop the test, so the loop keeps its own bound against a batch
    // smaller than expected.
    for (size_t i = 0; i < batch.finished && i < c.m_WritingBatch.records.size(); ++i) {
      MAIL_INFO& record = c.m_WritingBatch.records[i];
      EXPECT_TRUE(
          c.FinishArchivedMessage(folder.get(), record.pMessage, CConnect::BatchRowText(record)));
    }
    if (batch.finished > 0) {
      EXPECT_EQ(folder->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    }
    // Moving the batch out keeps its messages open until all batches are written, and leaves an
    // empty one for the next round, so EndStoreWalk does not release the same records again.
    inFlight.push_back(std::exchange(c.m_WritingBatch, WRITTEN_BATCH{}));
  }
  // The process ends here: the originals are released unsaved.
  for (WRITTEN_BATCH& batch : inFlight) CConnect::ReleaseBatch(batch);
  EndStoreWalk();
}

// The same seed gives the same text on each run. A word is seven letters and a space, so three
// words make 24 characters, the last a space.
std::u16string ArchiveProfile::RandomText(int words, unsigned seed) {
  std::u16string text;
  unsigned state = seed * 2654435761u + 1;
  for (int i = 0; i < words; ++i) {
    for (int letter = 0; letter < 7; ++letter) {
      state = state * 1103515245u + 12345u;
      // The low bits of such a generator repeat after few steps, so the letter comes from the bits
      // above the sixteenth. With seed 0 the first state is 1103527590; shifted it is 16838, which
      // leaves 16 modulo 26, the letter q.
      text += static_cast<char16_t>(u'a' + (state >> 16) % 26);
    }
    text += u' ';
  }
  return text;
}

// Writes the file anew, so it holds only the option set last. Both texts go in unescaped and must
// not contain characters that XML reserves.
void ArchiveProfile::SetCustomOption(const std::u16string& element, const std::u16string& value) {
  const fs::path file = root.path() / "cusoptions.xml";
  {
    // The inner block closes the stream, so the whole text is in the file before the options are
    // loaded from it.
    std::ofstream out(file, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CustomOptions>\r\n<"
        << platform::Utf16ToUtf8(element) << " Value=\"" << platform::Utf16ToUtf8(value)
        << "\"/>\r\n</CustomOptions>\r\n";
  }
  EXPECT_TRUE(connect->m_Options.LoadCustomOptions(CString::FromUtf8(file.string())));
}

}  // namespace tamber::test

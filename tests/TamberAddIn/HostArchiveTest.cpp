// The archiving run as a user runs it: the mail-client host loads the add-in, the user presses
// "Archive Now" and the host ends once the add-in is idle. The profile holds the project's demo
// messages and generated mail in nested folders; the options are those a finished set-up leaves
// (secured archive with a passcode).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "Common/MsgFile/CMsgFile.h"
#include "Common/Options/COptions.h"
#include "Common/SQL/CConfigSQL.h"
#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "Platform/FastFind/FastFind.h"
#include "Platform/Mapi/MapiSession.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/PropertyValue.h"
#include "Platform/Mapi/StoreEntryId.h"
#include "Platform/Mapi/StoreFolder.h"
#include "Platform/Win32/KnownFolders.h"
#include "Platform/Win32/TextConversion.h"
#include "tests/Support/MsgCorpus.h"
#include "tests/Support/SevenZip.h"
#include "tests/Support/TestRoot.h"
#include "tests/TamberAddIn/ArchiveInspection.h"
#include "tests/TamberAddIn/HostProcess.h"
#include "tests/TamberAddIn/MailGenerator.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::mapi;

constexpr char16_t kPasscode[] = u"harbour lights";

class HostArchiveTest : public ::testing::Test {
 protected:
  HostArchiveTest() : host(root.path()) {
    profile = root.path() / "profile";
    archive = root.path() / "archive";
    EXPECT_EQ(CreateMailProfile(profile, u"Personal Folders"), S_OK);
    IMAPISession* raw = nullptr;
    EXPECT_EQ(MapiSession::Logon(profile, &raw), S_OK);
    {
      platform::ComPtr<IMAPISession> session(raw);
      auto store = static_cast<MapiSession*>(raw)->DefaultStore();
      const GUID inbox = Child(*store, store->RootFolder(), u"Inbox");
      GUID projects{};
      EXPECT_EQ(store->CreateFolder(inbox, u"Projects", u"", u"IPF.Note", false, projects), S_OK);
      for (const std::string& name : tamber::test::MsgCorpusNames()) {
        GUID id{};
        store->ImportMessageFile(tamber::test::MsgCorpusDir() / (name + ".msg"),
                                 name.size() % 2 ? inbox : projects, id);
      }
    }
    tamber::test::MailGenerator generator(profile, 7);
    tamber::test::MailShape shape;
    shape.maxBody = 6 * 1024;
    generator.Generate(0, 60, shape);
    options.SetArchiveLocation(CString::FromUtf8(archive.string()));
    options.SetSecure(TRUE);
    EXPECT_TRUE(options.SetPasscode(kPasscode));
  }

  static GUID Child(MailStore& store, const GUID& parent, const std::u16string& name) {
    for (const GUID& child : store.ChildFolders(parent)) {
      if (UnicodeOf(store.FolderProps(child)[PROP_ID(PR_DISPLAY_NAME_W)]) == name) return child;
    }
    return GUID_NULL;
  }

  // Saves the options where the add-in reads them, then runs the host with "Archive Now".
  void ArchiveNow() {
    const CString folder = CUtility::GetSpecialFolderPath(CSIDL_APPDATA) +
                           u"\\Brindlewick\\Tamber Archive for Outlook 2\\Data";
    CUtility::CreateDir(folder);
    ASSERT_TRUE(options.SaveUserOptions(folder + u"\\usroptions.vqx"));
    ASSERT_TRUE(options.SaveCustomOptions(folder + u"\\cusoptions.xml"));
    if (!installed) {
      ASSERT_EQ(host.Run({"--profile", profile.string(), "install-addin", TAMBER_ADDIN_PATH}), 0);
      installed = true;
    }
    ASSERT_EQ(host.Run({"--profile", profile.string(), "run", "--press", "Archive Now",
                        "--exit-when-idle"}),
              0)
        << host.Output();
  }

  std::vector<tamber::test::ArchivedRow> Rows() const {
    return tamber::test::ReadArchiveRows(archive, true);
  }

  // IPM.Note messages per folder name of the store, with whether each carries each stamp.
  struct Original {
    std::u16string folder, subject;
    bool guid = false, info = false;
  };
  std::vector<Original> Originals() const {
    std::vector<Original> found;
    IMAPISession* raw = nullptr;
    EXPECT_EQ(MapiSession::Logon(profile, &raw), S_OK);
    platform::ComPtr<IMAPISession> session(raw);
    auto store = static_cast<MapiSession*>(raw)->DefaultStore();
    std::vector<GUID> pending = {store->RootFolder()};
    while (!pending.empty()) {
      const GUID folder = pending.back();
      pending.pop_back();
      for (const GUID& child : store->ChildFolders(folder)) pending.push_back(child);
      const std::u16string name =
          UnicodeOf(store->FolderProps(folder)[PROP_ID(PR_DISPLAY_NAME_W)]);
      platform::ComPtr<IMAPIFolder> opened(new StoreFolder(store, folder, false));
      for (const GUID& message : store->MessagesIn(folder)) {
        Bytes entry = store->EntryIdOf(EntryKind::Message, message);
        platform::ComPtr<IUnknown> object;
        ULONG type = 0;
        if (FAILED(opened->OpenEntry(static_cast<ULONG>(entry.size()),
                                     reinterpret_cast<LPENTRYID>(entry.data()), nullptr, 0,
                                     &type, object.Out())))
          continue;
        auto* mail = static_cast<IMessage*>(object.get());
        LPSPropValue cls = nullptr, subject = nullptr;
        const bool note = SUCCEEDED(HrGetOneProp(mail, PR_MESSAGE_CLASS_W, &cls)) &&
                          std::u16string(cls->Value.lpszW) == u"IPM.Note";
        Original original{name, u""};
        if (SUCCEEDED(HrGetOneProp(mail, PR_SUBJECT_W, &subject)))
          original.subject = subject->Value.lpszW;
        MAPIFreeBuffer(cls);
        MAPIFreeBuffer(subject);
        if (!note) continue;
        original.guid = !tamber::test::NamedText(mail, u"TamberPropGuid").empty();
        original.info = !tamber::test::NamedText(mail, u"TamberPropInfo").empty();
        found.push_back(original);
      }
    }
    return found;
  }

  tamber::test::TestRoot root;
  tamber::test::HostProcess host;
  fs::path profile, archive;
  COptions options;
  bool installed = false;
};

TEST_F(HostArchiveTest, ArchiveNowStoresEveryMailOnceSecuredFindableAndStamped) {
  ArchiveNow();
  EXPECT_TRUE(fs::exists(archive / "FastFind.idx"));
  EXPECT_TRUE(fs::exists(archive / "Data" / "1"));
  EXPECT_TRUE(fs::exists(archive / "Data" / "conf"));
  EXPECT_EQ(fs::file_size(archive / "Data" / "GUID.dat"), 64u);

  const auto originals = Originals();
  const auto rows = Rows();
  std::map<std::u16string, int> rowCount;
  for (const auto& row : rows) ++rowCount[row.subject];
  ASSERT_GT(originals.size(), 60u);
  for (const auto& original : originals) {
    SCOPED_TRACE(platform::Utf16ToUtf8(original.folder + u": " + original.subject));
    EXPECT_TRUE(original.guid && original.info);
    EXPECT_GE(rowCount[original.subject], 1);
  }
  EXPECT_EQ(rows.size(), originals.size());

  // The containers open with 7-Zip and the archive key only, and hold the message.
  CString key;
  {
    CConfigSQL config;
    ASSERT_EQ(config.OpenConfigDB(CString::FromUtf8((archive / "Data" / "conf").string()), FALSE),
              TAMBER_SUCCESS);
    CString encrypted;
    ASSERT_EQ(config.GetEncryptedEncryptionKey(config.GetLastRowID(), encrypted), TAMBER_SUCCESS);
    config.CloseConfigDB();
    ASSERT_TRUE(CUtility::DecryptData(kPasscode, encrypted, key));
  }
  const std::string sevenZip = tamber::test::FindSevenZip();
  if (!sevenZip.empty()) {
    const auto& row = rows.front();
    EXPECT_TRUE(row.flags & TAMBER_FLAG_SECURED);
    const fs::path container = root.path() / "container.zip";
    std::ofstream(container, std::ios::binary) << row.data;
    const fs::path out = root.path() / "out";
    EXPECT_NE(tamber::test::RunTool({sevenZip, "x", "-y", "-pwrong", "-o" + out.string(),
                                     container.string()}),
              0);
    ASSERT_EQ(tamber::test::RunTool({sevenZip, "x", "-y", "-p" + key.ToUtf8(),
                                     "-o" + out.string(), container.string()}),
              0);
    fs::path extracted;
    for (const auto& entry : fs::directory_iterator(out)) extracted = entry.path();
    CMsgFile msg;
    ASSERT_TRUE(msg.Open(CString::FromUtf8(extracted.string())));
    CString subject;
    EXPECT_TRUE(msg.GetEmailTagString(PR_SUBJECT_W, subject));
    EXPECT_EQ(subject.str(), row.subject);
    msg.Close();
  }

  // A word of the subjects and of the bodies is found through the index.
  EXPECT_GE(tamber::test::IndexHits(archive, u"meeting OR report OR budget").size(), 50u);

  // A second run finds nothing new.
  ArchiveNow();
  EXPECT_EQ(Rows().size(), rows.size());
}

TEST_F(HostArchiveTest, ArchivedMailIsMovedOrDeletedAsTheOptionsSay) {
  // Everything is older than the delete-before date: moved to Deleted Items, keeping the
  // identifier stamp but not the row stamp, so the folder-items sink leaves its row alone.
  options.SetDeleteArchived(TRUE);
  options.SetDeletePermanently(FALSE);
  options.SetDeleteBeforeDate(0x7FFFFFFFFFFFFFFFULL);
  ArchiveNow();
  const size_t archived = Rows().size();
  auto originals = Originals();
  EXPECT_EQ(originals.size(), archived);
  for (const auto& original : originals) {
    SCOPED_TRACE(platform::Utf16ToUtf8(original.folder + u": " + original.subject));
    EXPECT_EQ(original.folder, u"Deleted Items");
    EXPECT_TRUE(original.guid);
    EXPECT_FALSE(original.info);
  }

  // Permanent deletion: new mail is archived and gone from the store.
  {
    tamber::test::MailGenerator generator(profile, 8);
    generator.Generate(1000, 10, tamber::test::MailShape{});
  }
  options.SetDeletePermanently(TRUE);
  ArchiveNow();
  EXPECT_EQ(Rows().size(), archived + 10);
  EXPECT_EQ(Originals().size(), originals.size());
}

}  // namespace

// Requests and store events through the mail-client host with the add-in loaded from its shared
// library: what a user of the mail client sees when other programs hand messages back, and when
// archived messages are moved away. The test thread is the host's user-interface thread; a
// request comes in from another thread, as from another program.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "Common/Options/COptions.h"
#include "Common/Utility/RequestPipe.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiSession.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/PropertyValue.h"
#include "Platform/Outlook/AddInHost.h"
#include "Platform/Win32/MessageClock.h"
#include "Platform/Win32/NamedPipes.h"
#include "Platform/Win32/PrivateFolders.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/TextConversion.h"
#include "Retriever/CRetriever.h"
#include "tests/Support/TestRoot.h"
#include "tests/TamberAddIn/InstalledAddIn.h"

namespace platform::outlook {
namespace {

namespace fs = std::filesystem;

std::u16string Corpus(const char* name) {
  return Utf8ToUtf16((tamber::test::FixturesDir() / "msg" / name).string());
}

class RequestsHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageClock(m_clock);
    m_profile = m_root.path() / "profile";
    COptions options;
    options.SetArchiveLocation(Archive().u16string().c_str());
    options.SetDeleteMovedToDeletedFolder(TRUE);
    options.SetLoggingEnabled(TRUE);
    tamber::test::PrepareInstalledAddIn(m_root.path(), m_profile, options, m_out, m_err);
    if (HasFatalFailure()) return;

    m_host = std::make_unique<AddInHost>(m_out, m_err);
    ASSERT_EQ(m_host->Start(m_profile), S_OK);
    ASSERT_EQ(m_host->LoadAddIn(u"TamberAddIn.Connect"), S_OK) << m_err.str();
    m_host->PumpUntilIdle();
    ComPtr<IUnknown> object = m_host->application()->GetNamespace(u"MAPI")->GetMAPIOBJECT();
    m_store = static_cast<mapi::MapiSession*>(object.get())->DefaultStore();
  }
  void TearDown() override {
    m_host.reset();  // disconnects and unloads the add-in: its listener must be gone by then
    SetMessageClock(nullptr);
    LOGGER::CBWLog::Instance().StopLogging();
  }

  fs::path Archive() const { return m_root.path() / "Archive"; }
  std::string Log() const {
    std::ifstream in(m_root.path() /
                     "AppData/Roaming/Brindlewick/Tamber Archive for Outlook 2/Logs/"
                     "TamberArchive.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  GUID Folder(const std::u16string& name) {
    for (const GUID& child : m_store->ChildFolders(m_store->RootFolder()))
      if (mapi::UnicodeOf(m_store->FolderProps(child)[PROP_ID(PR_DISPLAY_NAME_W)]) == name)
        return child;
    return GUID_NULL;
  }
  size_t CountIn(const std::u16string& folder) {
    const GUID id = Folder(folder);
    return id == GUID_NULL ? 0 : m_store->MessagesIn(id).size();
  }
  // Another program writes |request| to the pipe; the mail client runs until |done|.
  void Request(const std::u16string& request, const std::function<bool()>& done) {
    std::thread client([&] {
      int sent = SendRequestToMailClient(CString(request.c_str()), [](const CString&) {});
      EXPECT_EQ(sent, 1);
    });
    client.join();
    m_host->PumpUntil(done);
  }
  int DeletedRows() {
    int deleted = 0;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((Archive() / "Data" / "1").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(db, "select count(*) from TBWMessages where Deleted = 1", -1,
                             &statement, nullptr) == SQLITE_OK &&
          sqlite3_step(statement) == SQLITE_ROW)
        deleted = sqlite3_column_int(statement, 0);
      sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return deleted;
  }

  tamber::test::TestRoot m_root;
  std::shared_ptr<ManualMessageClock> m_clock = std::make_shared<ManualMessageClock>(10'000'000);
  fs::path m_profile;
  std::ostringstream m_out, m_err;
  std::unique_ptr<AddInHost> m_host;
  std::shared_ptr<mapi::MailStore> m_store;
};

TEST_F(RequestsHostTest, RestoredRepliedAndRetrievedMessagesComeBackAndMovesAreTracked) {
  GUID imported{};
  ASSERT_EQ(m_store->ImportMessageFile(fs::path(Corpus("Subject.msg")), Folder(u"Inbox"), imported),
            S_OK);
  ASSERT_TRUE(m_host->Perform({HostStep::Kind::Press, u"Archive Now", 0})) << m_err.str();
  m_host->PumpUntilIdle();
  ASSERT_TRUE(fs::exists(Archive() / "Data" / "1"));

  // One message back into Restored Items; a reply form and no imported copy left.
  Request(u"-Restore " + Corpus("sent.msg"), [&] { return CountIn(u"Restored Items") == 1; });
  const size_t actionsBefore = m_host->application()->Actions().size();
  Request(u"-Reply " + Corpus("sent.msg"),
          [&] { return m_host->application()->Actions().size() == actionsBefore + 3; });
  EXPECT_EQ(m_host->application()->Actions()[actionsBefore].action, u"Reply");
  EXPECT_EQ(CountIn(u"Deleted Items"), 0u);

  // A moved archived message: its row is marked deleted.
  GUID moved{};
  ASSERT_EQ(m_store->TransferMessage(imported, *m_store, Folder(u"Deleted Items"), true, moved),
            S_OK);
  m_store->Notifier().Drain();
  EXPECT_EQ(DeletedRows(), 1);

  // The retriever hands the archive back into a folder of the default store.
  GUID back{};
  ASSERT_EQ(m_store->CreateFolder(m_store->RootFolder(), u"Back", u"", u"IPF.Note", false, back),
            S_OK);
  ASSERT_EQ(m_store->ImportMessageFile(fs::path(Corpus("attachAndInline.msg")), Folder(u"Inbox"),
                                       imported),
            S_OK);
  ASSERT_TRUE(m_host->Perform({HostStep::Kind::Press, u"Archive Now", 0}));
  m_host->PumpUntilIdle();
  int exitCode = -1;
  std::atomic<bool> retrieved{false};
  std::thread retriever([&] {
    CRetriever run([](const CString&) {}, [](CString&) { return false; });
    exitCode = run.Run({CString((Archive() / "Data").u16string().c_str()),
                        CString(u"Personal Folders"), CString(u"Back")});
    retrieved = true;
  });
  // The retriever waits for the add-in to take the messages: the client serves it meanwhile.
  m_host->PumpUntil([&] { return retrieved.load(); });
  retriever.join();
  // The deleted row stays in the archive: one message comes back.
  EXPECT_EQ(exitCode, RETRIEVER_OK);
  EXPECT_EQ(CountIn(u"Back"), 1u);
  EXPECT_TRUE(fs::is_empty(PrivateTempFolder()));
}

TEST_F(RequestsHostTest, HostileRequestsChangeNothingAndAreLogged) {
  const fs::path outside = m_root.path() / "BWRkeep";
  fs::create_directories(outside);
  std::ofstream(outside / "BWR1.tmp") << "mine";
  const std::u16string requests[] = {
      u"-RestoreToReArchive " + outside.u16string() + u"::Personal Folders::Inbox",
      u"-Explode " + Corpus("sent.msg"),
      u"-RestoreToReArchive " + PrivateTempFolder().u16string() + u"/BWRnone::No Such Store::Inbox",
  };
  for (const auto& request : requests) {
    std::thread client([&] {
      EXPECT_EQ(SendRequestToMailClient(CString(request.c_str()), [](const CString&) {}), 1);
    });
    client.join();
  }
  // An over-long request is refused by the client already; written raw, the add-in refuses it.
  std::thread raw([] {
    HANDLE pipe =
        CreateFileW(kRequestPipeName, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    std::string bytes(1100, 'A');
    DWORD written = 0;
    WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(pipe);
  });
  raw.join();
  // A last good request marks the end: once it is done, the earlier ones were handled.
  Request(u"-Restore " + Corpus("sent.msg"), [&] { return CountIn(u"Restored Items") == 1; });
  EXPECT_TRUE(fs::exists(outside / "BWR1.tmp"));
  EXPECT_EQ(CountIn(u"Inbox"), 0u);
  const std::string log = Log();
  for (const char* line : {"! IsRetrieverFolder( MsgsFolder )", "request not supported",
                           "request longer than the pipe's message size"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace platform::outlook

// Disconnection while an archiving run is still busy: the run is not killed, nothing it works
// with is freed under it, and the library is not unloadable until the run has ended.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <thread>

#include "Common/Index/CIndex.h"
#include "TamberAddIn/ComModule.h"
#include "tests/Support/WaitFor.h"
#include "tests/TamberAddIn/ArchiveProfile.h"

namespace {

namespace fs = std::filesystem;
using tamber::test::ArchiveProfile;

// Another writer holding the index's write lock: a run that needs the index waits (SQLite's
// busy wait, far longer than the test) until it is let go.
class IndexHolder {
 public:
  explicit IndexHolder(const fs::path& archive) {
    fs::create_directories(archive);
    {
      CIndex index;
      EXPECT_EQ(index.Init(archive.c_str(), TRUE), 1);
    }
    EXPECT_EQ(sqlite3_open((archive / "FastFind.idx").c_str(), &m_db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~IndexHolder() { LetGo(); }
  void LetGo() {
    if (!m_db) return;
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
    m_db = nullptr;
  }

 private:
  sqlite3* m_db = nullptr;
};

bool UnloadableWithin(std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!_Module.CanUnloadNow()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(ConnectLifecycleTest, ARunBusyPastTheWaitKeepsWhatItUsesAndTheLibraryUntilItEnds) {
  ArchiveProfile p;
  const GUID inbox = p.Folder(u"Inbox");
  for (int i = 0; i < 3; ++i) {
    p.AddMail(inbox, u"late " + CString::FromUtf8(std::to_string(i)).str(), u"lantern");
  }
  IndexHolder holder(p.archive);
  CConnect* c = p.connect.get();
  c->m_dwRunEndWaitMs = 50;
  // Archive Now: the run's first step opens the index writer, which waits for the holder.
  c->StartArchiving();
  ASSERT_NE(c->m_hThread, nullptr);

  ASSERT_EQ(c->OnDisconnection(AddInDesignerObjects::ext_dm_HostShutdown, nullptr), S_OK);
  // The client lets the add-in go, as it does after disconnection, and asks to unload it.
  p.connect.Reset();
  EXPECT_FALSE(_Module.CanUnloadNow());

  // Let go, the run finds it was asked to stop and ends, with everything it uses still there
  // (the sanitizer sees any use of a freed object); then the library may go.
  holder.LetGo();
  EXPECT_TRUE(UnloadableWithin(std::chrono::seconds(120)));
  EXPECT_TRUE(p.Rows().empty());
}

// Disconnection while the start-up thread waits for another writer of the index, a step that no
// quit ends: disconnection waits for it no longer than for a run, and the thread, left to end by
// itself, keeps the object and the library until it has ended.
TEST(ConnectLifecycleTest, AStartUpBusyPastTheWaitKeepsTheObjectAndTheLibraryUntilItEnds) {
  ArchiveProfile p;
  IndexHolder holder(p.archive);
  CConnect* c = p.connect.get();
  ASSERT_TRUE(c->SetAsFirstRun(0));
  c->m_bRunning = FALSE;  // start-up sets it
  c->m_dwRunEndWaitMs = 50;
  c->m_hStartupThread = c->CreateStartupThread();
  ASSERT_NE(c->m_hStartupThread, nullptr);
  // Start-up knows the location now and goes on to open the index, where it waits for the holder.
  ASSERT_TRUE(tamber::test::WaitFor([&] { return c->m_bRunning.load() != FALSE; },
                                    std::chrono::seconds(60)));

  ASSERT_EQ(c->OnDisconnection(AddInDesignerObjects::ext_dm_HostShutdown, nullptr), S_OK);
  EXPECT_EQ(c->m_hStartupThread, nullptr);
  EXPECT_EQ(c->m_hListeningThread, nullptr);
  p.connect.Reset();
  EXPECT_FALSE(_Module.CanUnloadNow());

  holder.LetGo();
  EXPECT_TRUE(UnloadableWithin(std::chrono::seconds(120)));
}

}  // namespace

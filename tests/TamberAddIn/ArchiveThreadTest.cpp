// Manual starts, the promotion of an automatic run and the end of a run: the run state never
// stays "active" once its thread is done, whatever order the two threads meet in, and the mode
// the user chose during a run survives its end.
#include <gtest/gtest.h>

#include <thread>

#include "Platform/Win32/HandleTable.h"
#include "Platform/Win32/Synchronization.h"
#include "Platform/Win32/Threads.h"
#include "TamberAddIn/Connect.h"
#include "tests/Support/TestRoot.h"

namespace {

class ArchiveThreadTest : public ::testing::Test {
 protected:
  ArchiveThreadTest() : c(new CConnect()) {
    // No archive folder: a started run fails at once at its index writer and ends.
    c->m_bRunning = TRUE;
    c->m_bHoldAutoRun = FALSE;
  }
  ~ArchiveThreadTest() override {
    WaitForRun();
    if (c->m_hThread) CloseHandle(c->m_hThread);
    c->m_hThread = nullptr;
  }
  void WaitForRun() {
    if (c->m_hThread) {
      ASSERT_EQ(WaitForSingleObject(c->m_hThread, 30000), WAIT_OBJECT_0);
    }
  }

  tamber::test::TestRoot root;
  platform::ComPtr<CConnect> c;
};

TEST_F(ArchiveThreadTest, EndOfARunClearsItsStateAndKeepsAModeChosenMeanwhile) {
  const struct {
    const char* name;
    RunKind kind;
    int modeAtEnd;
    int expectedMode;
  } cases[] = {
      {"manual run, Archive Now mode", RunKind::Manual, 2, 1},
      {"manual run, paused meanwhile", RunKind::Manual, 0, 0},
      {"manual run, Auto Archive meanwhile", RunKind::Manual, 1, 1},
      {"automatic run", RunKind::Automatic, 1, 1},
      {"automatic run, paused meanwhile", RunKind::Automatic, 0, 0},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    c->m_activeRun.Set(t.kind);
    c->m_bStopAutoRun = TRUE;
    c->m_bStopManualRun = TRUE;
    c->m_nArchivingMode = t.modeAtEnd;
    c->EndActiveRun();
    EXPECT_EQ(c->m_activeRun.Get(), RunKind::None);
    EXPECT_FALSE(c->m_bActiveAutoRun || c->m_bActiveManualRun);
    EXPECT_EQ(c->m_nArchivingMode, t.expectedMode);
    EXPECT_EQ(t.kind == RunKind::Automatic ? c->m_bStopAutoRun.load() : c->m_bStopManualRun.load(),
              FALSE);
  }
}

TEST_F(ArchiveThreadTest, ArchiveNowDuringAnAutomaticRunPromotesItWithoutASecondThread) {
  c->m_bActiveAutoRun = TRUE;
  c->m_bStopAutoRun = TRUE;  // the user came back just before the click
  c->OnClickArchiveNow(nullptr, nullptr);
  EXPECT_EQ(c->m_nArchivingMode, 2);
  EXPECT_TRUE(c->m_bActiveManualRun);
  EXPECT_FALSE(c->m_bActiveAutoRun);
  EXPECT_FALSE(c->m_bStopAutoRun);  // the user's return no longer stops it
  EXPECT_EQ(c->m_hThread, nullptr);
  // A second click while the manual run lasts changes nothing.
  c->OnClickArchiveNow(nullptr, nullptr);
  EXPECT_EQ(c->m_hThread, nullptr);
  c->EndActiveRun();
  EXPECT_EQ(c->m_nArchivingMode, 1);
  EXPECT_EQ(c->m_activeRun.Get(), RunKind::None);
}

TEST_F(ArchiveThreadTest, ArchiveNowAfterTheAutomaticRunEndedStartsAManualRunThatEndsCleanly) {
  c->m_bActiveAutoRun = TRUE;
  c->EndActiveRun();  // the run thread got there first
  c->OnClickArchiveNow(nullptr, nullptr);
  ASSERT_NE(c->m_hThread, nullptr);
  WaitForRun();
  EXPECT_EQ(c->m_activeRun.Get(), RunKind::None);
  EXPECT_EQ(c->m_nArchivingMode, 1);
}

TEST_F(ArchiveThreadTest, PromotionRacingTheEndOfTheRunNeverLeavesARunActive) {
  for (int i = 0; i < 300; ++i) {
    c->m_activeRun.Set(RunKind::Automatic);
    c->m_nArchivingMode = 2;
    std::thread runEnd([&] { c->EndActiveRun(); });
    c->StartArchiving();
    runEnd.join();
    WaitForRun();
    ASSERT_EQ(c->m_activeRun.Get(), RunKind::None) << "iteration " << i;
    // Either the promoted run or the new manual run ended in mode 1.
    ASSERT_EQ(c->m_nArchivingMode, 1) << "iteration " << i;
  }
}

TEST_F(ArchiveThreadTest, AManualStartThatCannotStartRestoresAutomaticMode) {
  platform::FailNextThreadCreations(1);
  c->OnClickArchiveNow(nullptr, nullptr);
  EXPECT_EQ(c->m_hThread, nullptr);
  EXPECT_EQ(c->m_activeRun.Get(), RunKind::None);
  EXPECT_EQ(c->m_nArchivingMode, 1);

  // While the last run is still ending, no second run starts beside it.
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(release, nullptr);
  c->m_hThread = CreateThread(
      nullptr, 0, [](LPVOID event) -> DWORD { return WaitForSingleObject(event, 30000); },
      release, 0, nullptr);
  ASSERT_NE(c->m_hThread, nullptr);
  HANDLE ending = c->m_hThread;
  c->OnClickArchiveNow(nullptr, nullptr);
  EXPECT_EQ(c->m_hThread, ending);
  EXPECT_EQ(c->m_activeRun.Get(), RunKind::None);
  EXPECT_EQ(c->m_nArchivingMode, 1);
  SetEvent(release);
  WaitForRun();
  CloseHandle(release);
}

}  // namespace

// Which archiving run is active: none, an automatic one or a manual one, held in ONE atomic
// value. The user-interface thread starts and promotes runs while the archiving thread ends
// them; with two separate flags a promotion that met the end of the run could leave "manual run
// active" set for ever, and no run would start again until a restart. Every change here is a
// single atomic step, so a promotion either reaches the running run or finds it ended.
//
// CActiveRunFlag keeps the two familiar BOOL members (m_bActiveAutoRun, m_bActiveManualRun) as
// views of that one value: reading one tells whether that kind is active, assigning TRUE makes
// that kind the active one, assigning FALSE ends it only while it is that kind.
#pragma once

#include <atomic>

#include "Platform/Win32/WinTypes.h"

enum class RunKind : int { None = 0, Automatic = 1, Manual = 2 };

class CActiveRun {
 public:
  RunKind Get() const { return static_cast<RunKind>(m_kind.load()); }
  void Set(RunKind kind) { m_kind.store(static_cast<int>(kind)); }
  // Changes |from| into |to|; false (and nothing changed) when the run is not |from|.
  bool Change(RunKind from, RunKind to) {
    int expected = static_cast<int>(from);
    return m_kind.compare_exchange_strong(expected, static_cast<int>(to));
  }
  // Ends whatever run is active and tells which kind it was.
  RunKind End() { return static_cast<RunKind>(m_kind.exchange(static_cast<int>(RunKind::None))); }

 private:
  std::atomic<int> m_kind{static_cast<int>(RunKind::None)};
};

class CActiveRunFlag {
 public:
  CActiveRunFlag(CActiveRun& run, RunKind kind) : m_run(run), m_kind(kind) {}
  CActiveRunFlag(const CActiveRunFlag&) = delete;

  operator BOOL() const { return load(); }
  BOOL load() const { return m_run.Get() == m_kind ? TRUE : FALSE; }
  void store(BOOL active) {
    if (active) {
      m_run.Set(m_kind);
    } else {
      m_run.Change(m_kind, RunKind::None);
    }
  }
  CActiveRunFlag& operator=(BOOL active) {
    store(active);
    return *this;
  }

 private:
  CActiveRun& m_run;
  RunKind m_kind;
};

/*
 * Packs each job at most once, on whichever thread claims it first: a worker, the submitter when
 * the queue has no room, or the taker when no worker got to it. The claim alone decides this, so a
 * job may still sit in the queue after another thread packed it. Queue and jobs have separate
 * mutexes, and neither is held during the packing itself.
 */
#include "TamberAddIn/ContainerPacker.h"

#include <algorithm>
#include <utility>

#include "Platform/Win32/GlobalMemory.h"
#include "Platform/Win32/Threads.h"
#include "TamberAddIn/MessageContainerBuilder.h"

namespace {

constexpr unsigned kMaxWorkers = 5;

}  // namespace

CPackJob::CPackJob(HGLOBAL hCompound, const CString& strBaseName, BOOL bSecure,
                   const CString& strKey, int nPriority)
    : m_hCompound(hCompound),
      m_ulInputSize(static_cast<ULONG>(GlobalSize(hCompound))),
      m_strBaseName(strBaseName),
      m_bSecure(bSecure),
      m_strKey(strKey),
      m_nPriority(nPriority) {}

CPackJob::~CPackJob() {
  if (m_hCompound) GlobalFree(m_hCompound);
  if (m_hResult) GlobalFree(m_hResult);
}

// The state only moves forward, so a claim fails even after the job is done, and Run never meets
// an input already freed.
bool CPackJob::Claim() {
  std::lock_guard lock(m_mutex);
  if (m_state != State::kQueued) return false;
  m_state = State::kPacking;
  return true;
}

void CPackJob::Run() {
  // These stay null and 0 if the block cannot be locked; the job still ends as done, so Take
  // returns null instead of waiting forever.
  HGLOBAL hResult = nullptr;
  ULONG ulSize = 0;
  {
    const BYTE* data = static_cast<const BYTE*>(GlobalLock(m_hCompound));
    if (data) {
      CMessageContainerBuilder::PackBytes(data, GlobalSize(m_hCompound), m_strBaseName, m_bSecure,
                                          m_strKey, hResult, ulSize);
      GlobalUnlock(m_hCompound);
    }
  }
  // The plain compound file is not kept a moment longer than needed.
  GlobalFree(m_hCompound);
  m_hCompound = nullptr;
  {
    std::lock_guard lock(m_mutex);
    m_hResult = hResult;
    m_ulResultSize = ulSize;
    m_state = State::kDone;
  }
  m_done.notify_all();
}

CContainerPacker::CContainerPacker(unsigned nWorkers, size_t nQueued) : m_nQueued(nQueued) {
  for (unsigned i = 0; i < nWorkers; ++i) m_workers.emplace_back([this] { Work(); });
}

CContainerPacker::~CContainerPacker() {
  {
    std::lock_guard lock(m_queueMutex);
    // Set under the lock: a worker between its check and its sleep would otherwise miss the
    // wake-up, and the join would hang.
    m_bStopping = true;
    m_queue.clear();  // jobs not started stay with their records, which pack them if asked
  }
  m_queueReady.notify_all();
  for (std::thread& worker : m_workers) worker.join();
}

unsigned CContainerPacker::DefaultWorkerCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  // 4 cores give 2 workers and 12 give the limit of 5; 2 or fewer, or 0 for an unknown count, give
  // none.
  return cores > 2 ? std::min(cores - 2, kMaxWorkers) : 0;
}

std::shared_ptr<CPackJob> CContainerPacker::Submit(HGLOBAL hCompound, const CString& strBaseName,
                                                   BOOL bSecure, const CString& strKey) {
  auto job = std::make_shared<CPackJob>(hCompound, strBaseName, bSecure, strKey,
                                        GetThreadPriority(GetCurrentThread()));
  bool bQueued = false;
  if (!m_workers.empty()) {
    std::lock_guard lock(m_queueMutex);
    if (m_queue.size() < m_nQueued) {
      m_queue.push_back(job);
      bQueued = true;
    }
  }
  if (bQueued) {
    m_queueReady.notify_one();
  } else if (job->Claim()) {
    job->Run();  // the queue is full: the caller packs, which also keeps memory bounded
  }
  return job;
}

HGLOBAL CContainerPacker::Take(CPackJob& job, ULONG& ulSize) {
  if (job.Claim()) job.Run();
  std::unique_lock lock(job.m_mutex);
  job.m_done.wait(lock, [&job] { return job.m_state == CPackJob::State::kDone; });
  ulSize = job.m_ulResultSize;
  job.m_ulResultSize = 0;
  // The caller now owns the block; the job's destructor finds null and frees nothing.
  return std::exchange(job.m_hResult, nullptr);
}

void CContainerPacker::Work() {
  int nPriority = THREAD_PRIORITY_NORMAL;
  for (;;) {
    // Lives for one pass, so a waiting worker keeps no finished job alive.
    std::shared_ptr<CPackJob> job;
    {
      std::unique_lock lock(m_queueMutex);
      m_queueReady.wait(lock, [this] { return m_bStopping || !m_queue.empty(); });
      if (m_bStopping) return;
      job = std::move(m_queue.front());
      m_queue.pop_front();
    }
    if (!job->Claim()) continue;  // the run thread packed it already
    if (job->m_nPriority != nPriority) {
      nPriority = job->m_nPriority;
      SetThreadPriority(GetCurrentThread(), nPriority);
    }
    job->Run();
  }
}

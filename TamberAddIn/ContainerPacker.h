// Packs message containers (deflate, key derivation, encryption: most of the CPU an archiving run
// spends) on a few worker threads while the run thread goes on walking and capturing. The run
// waits for a batch's containers before it writes the batch's rows, so the order in which rows,
// index entries and stamps become durable does not change.
//
// The workers run at the run thread's own priority, as it was when the job was queued: at the
// idle priority of an automatic run they take only cycles nobody else wants. The queue is bounded:
// when it is full the run thread packs the job itself, and a job no worker has started yet when
// the batch is written is packed by the batch-writing thread, so the run never waits for a worker
// that the system does not let run. Memory stays bounded by the queue and the batch.
//
// Threads: Submit on the run thread, Take on the batch-writing thread; Take of one job at most
// once. The destructor
// abandons jobs not started, waits for those in progress and joins the workers.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CPackJob;

class CContainerPacker {
 public:
  // At most |nWorkers| threads (0: every job is packed by the caller), at most |nQueued| jobs
  // waiting.
  CContainerPacker(unsigned nWorkers, size_t nQueued);
  ~CContainerPacker();
  CContainerPacker(const CContainerPacker&) = delete;
  CContainerPacker& operator=(const CContainerPacker&) = delete;

  // The number of workers for a run on this machine: the cores beside the run thread and the
  // batch-writing thread, at most 5.
  static unsigned DefaultWorkerCount();

  // Queues the packing of the compound file |hCompound| (a block the job takes over and frees)
  // into a container with the entry |strBaseName|, encrypted with |strKey| when |bSecure|.
  std::shared_ptr<CPackJob> Submit(HGLOBAL hCompound, const CString& strBaseName, BOOL bSecure,
                                   const CString& strKey);

  // Waits for |job| (packing it here when no worker has started it) and hands over the fixed
  // block with the container: null when packing failed.
  static HGLOBAL Take(CPackJob& job, ULONG& ulSize);

 private:
  void Work();

  std::mutex m_queueMutex;  // guards m_queue and m_bStopping
  std::condition_variable m_queueReady;
  std::deque<std::shared_ptr<CPackJob>> m_queue;
  bool m_bStopping = false;
  size_t m_nQueued;
  std::vector<std::thread> m_workers;
};

// One packing: its input until it is packed, then its result until it is taken.
class CPackJob {
 public:
  CPackJob(HGLOBAL hCompound, const CString& strBaseName, BOOL bSecure, const CString& strKey,
           int nPriority);
  ~CPackJob();  // frees whatever it still holds
  CPackJob(const CPackJob&) = delete;
  CPackJob& operator=(const CPackJob&) = delete;

  // Bytes of the compound file it packs (the batch's estimate while it is pending).
  ULONG InputSize() const { return m_ulInputSize; }

 private:
  friend class CContainerPacker;
  enum class State { kQueued, kPacking, kDone };
  // Claims the job for the calling thread; false when another thread has it already.
  bool Claim();
  // Packs it (the claiming thread only) and wakes a waiter.
  void Run();

  std::mutex m_mutex;  // guards m_state, m_hResult and m_ulResultSize
  std::condition_variable m_done;
  State m_state = State::kQueued;
  HGLOBAL m_hCompound;
  ULONG m_ulInputSize;
  CString m_strBaseName;
  BOOL m_bSecure;
  CString m_strKey;
  int m_nPriority;  // the run thread's priority when it was queued
  HGLOBAL m_hResult = nullptr;
  ULONG m_ulResultSize = 0;
};

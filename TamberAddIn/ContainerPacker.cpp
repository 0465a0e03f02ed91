#include "TamberAddIn/ContainerPacker.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "Platform/Win32/FilePath.h"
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

CPackJob::CPackJob(const CString& strSourcePath, ULONG ulSourceSize, const CString& strBaseName,
                   BOOL bSecure, const CString& strKey, int nPriority)
    : m_hCompound(nullptr),
      m_strSourcePath(strSourcePath),
      m_ulInputSize(ulSourceSize),
      m_strBaseName(strBaseName),
      m_bSecure(bSecure),
      m_strKey(strKey),
      m_nPriority(nPriority) {}

CPackJob::~CPackJob() {
  if (m_hCompound) GlobalFree(m_hCompound);
  if (m_hResult) GlobalFree(m_hResult);
  RemoveSourceFile();
}

void CPackJob::RemoveSourceFile() {
  if (m_strSourcePath.IsEmpty()) return;
  std::error_code ec;
  std::filesystem::remove(platform::ToFsPath(m_strSourcePath.GetString()), ec);
  m_strSourcePath.Empty();
}

bool CPackJob::Claim() {
  std::lock_guard lock(m_mutex);
  if (m_state != State::kQueued) return false;
  m_state = State::kPacking;
  return true;
}

void CPackJob::Run() {
  HGLOBAL hResult = nullptr;
  ULONG ulSize = 0;
  if (m_hCompound) {
    const BYTE* data = static_cast<const BYTE*>(GlobalLock(m_hCompound));
    if (data) {
      CMessageContainerBuilder::PackBytes(data, GlobalSize(m_hCompound), m_strBaseName, m_bSecure,
                                          m_strKey, hResult, ulSize);
      GlobalUnlock(m_hCompound);
    }
    // The plain compound file is not kept a moment longer than needed.
    GlobalFree(m_hCompound);
    m_hCompound = nullptr;
  } else if (!m_strSourcePath.IsEmpty()) {
    CMessageContainerBuilder::PackFile(m_strSourcePath, m_ulInputSize, m_strBaseName, m_bSecure,
                                       m_strKey, hResult, ulSize);
    RemoveSourceFile();
  }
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
    m_bStopping = true;
    m_queue.clear();  // jobs not started stay with their records, which pack them if asked
  }
  m_queueReady.notify_all();
  for (std::thread& worker : m_workers) worker.join();
}

unsigned CContainerPacker::DefaultWorkerCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 2 ? std::min(cores - 2, kMaxWorkers) : 0;
}

std::shared_ptr<CPackJob> CContainerPacker::Submit(HGLOBAL hCompound, const CString& strBaseName,
                                                   BOOL bSecure, const CString& strKey) {
  return Queue(std::make_shared<CPackJob>(hCompound, strBaseName, bSecure, strKey,
                                          GetThreadPriority(GetCurrentThread())));
}

std::shared_ptr<CPackJob> CContainerPacker::SubmitFile(const CString& strPath,
                                                       const CString& strBaseName, BOOL bSecure,
                                                       const CString& strKey) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(platform::ToFsPath(strPath.GetString()), ec);
  // A file too large for a container is refused when packed, not cut to size here.
  const ULONG ulSize = ec ? 0 : static_cast<ULONG>(std::min<std::uintmax_t>(size, 0xFFFFFFFFu));
  return Queue(std::make_shared<CPackJob>(strPath, ulSize, strBaseName, bSecure, strKey,
                                          GetThreadPriority(GetCurrentThread())));
}

std::shared_ptr<CPackJob> CContainerPacker::Queue(std::shared_ptr<CPackJob> job) {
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
  return std::exchange(job.m_hResult, nullptr);
}

void CContainerPacker::Work() {
  int nPriority = THREAD_PRIORITY_NORMAL;
  for (;;) {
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

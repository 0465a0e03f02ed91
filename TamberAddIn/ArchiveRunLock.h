// One archiving run per archive at a time, across the mail client's processes: two mail profiles
// of a user that share an archive take turns. A run holds the lock from before it finishes the
// batches a cut-off run left (their journals, BatchReplay.cpp) until its last batch is finished,
// so that journals, their slots and their temporary files are only ever one run's. The lock is a
// file in the archive's Data folder held with an exclusive flock (platform::ExclusiveFileLock):
// a client killed in the middle of a run lets go of it at once.
#pragma once

#include <filesystem>
#include <functional>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/ExclusiveFileLock.h"

class CArchiveRunLock {
 public:
  explicit CArchiveRunLock(const CString& strArchiveLocation);

  // Takes the lock, waiting while another run holds it: true once taken. False when |stop|
  // answers true first (polled while waiting, so a stop or the client's end is never held up).
  // |waiting| is called once, when the wait begins. When the lock file cannot be made at all
  // (the folder cannot be made or written) the run goes on without it, and meets the failure
  // where it writes: true.
  bool Take(const std::function<bool()>& stop, const std::function<void()>& waiting);
  // The file of the lock of the archive in |strArchiveLocation|.
  static std::filesystem::path LockFile(const CString& strArchiveLocation);

 private:
  CString m_strDataFolder;
  platform::ExclusiveFileLock m_lock;
};

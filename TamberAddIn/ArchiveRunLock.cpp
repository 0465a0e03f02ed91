#include "TamberAddIn/ArchiveRunLock.h"

#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/Time.h"

namespace {

// How often a waiting run looks again: short beside a run, long beside a poll's cost.
constexpr DWORD kRetryMs = 100;

}  // namespace

CArchiveRunLock::CArchiveRunLock(const CString& strArchiveLocation)
    : m_strDataFolder(strArchiveLocation.IsEmpty() ? CString() : strArchiveLocation + u"\\Data"),
      m_lock(LockFile(strArchiveLocation)) {}

std::filesystem::path CArchiveRunLock::LockFile(const CString& strArchiveLocation) {
  return platform::ToFsPath((strArchiveLocation + u"\\Data\\Run.lock").str());
}

bool CArchiveRunLock::Take(const std::function<bool()>& stop,
                           const std::function<void()>& waiting) {
  // No archive location: the run fails at its first step, and there is nothing to share.
  if (m_strDataFolder.IsEmpty()) return true;
  CUtility::CreateDir(m_strDataFolder);
  bool bWaiting = false;
  for (;;) {
    int error = 0;
    switch (m_lock.TryTake(error)) {
      case platform::ExclusiveFileLock::Result::Taken:
        return true;
      case platform::ExclusiveFileLock::Result::Failed: {
        LOGGER::CBWFuncLog log(u"CArchiveRunLock::Take");
        log.LogFormat(u"the run lock cannot be made (errno %d)", error);
        return true;
      }
      case platform::ExclusiveFileLock::Result::HeldElsewhere:
        break;
    }
    if (stop()) return false;
    if (!bWaiting) {
      bWaiting = true;
      waiting();
    }
    Sleep(kRetryMs);
  }
}

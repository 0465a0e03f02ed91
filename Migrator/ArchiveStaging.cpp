// The staging folder of a conversion and its one-step publication.
#include "Migrator/ArchiveStaging.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FilePath.h"

namespace fs = std::filesystem;

namespace {

CString WithoutTrailingSeparators(CString folder) {
  while (folder.GetLength() > 1 &&
         (folder[folder.GetLength() - 1] == u'\\' || folder[folder.GetLength() - 1] == u'/')) {
    folder = folder.Left(folder.GetLength() - 1);
  }
  return folder;
}

void SyncFolder(const fs::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

}  // namespace

CArchiveStaging::CArchiveStaging(const CString& strTargetFolder)
    : m_strTarget(WithoutTrailingSeparators(strTargetFolder)),
      m_strStaging(m_strTarget + u".converting") {}

BOOL CArchiveStaging::IsFolder(const CString& strFolder) {
  std::error_code ec;
  return fs::is_directory(platform::ToFsPath(strFolder.str()), ec) ? TRUE : FALSE;
}

BOOL CArchiveStaging::IsNonEmptyFolder(const CString& strFolder) {
  std::error_code ec;
  const fs::path folder = platform::ToFsPath(strFolder.str());
  if (!fs::is_directory(folder, ec)) return FALSE;
  fs::directory_iterator it(folder, ec);
  // A folder that cannot be listed is treated as holding something: never write over it.
  if (ec) return TRUE;
  return it != fs::directory_iterator() ? TRUE : FALSE;
}

BOOL CArchiveStaging::Prepare() {
  LOGGER::CBWFuncLog log(u"CArchiveStaging::Prepare");
  Discard();
  CUtility::CreateDir(m_strStaging);
  if (!IsFolder(m_strStaging) || IsNonEmptyFolder(m_strStaging)) {
    BWLOG_CONDITION(log, u"staging folder not made", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"m_strStaging = %s", m_strStaging.GetString());
    return FALSE;
  }
  return TRUE;
}

BOOL CArchiveStaging::Publish() {
  LOGGER::CBWFuncLog log(u"CArchiveStaging::Publish");
  const fs::path staging = platform::ToFsPath(m_strStaging.str());
  const fs::path target = platform::ToFsPath(m_strTarget.str());
  std::error_code ec;
  if (fs::is_directory(target, ec)) {
    // Only an empty folder is given way to; remove() refuses a non-empty one.
    if (!fs::remove(target, ec) || ec) {
      BWLOG_CONDITION(log, u"target folder not empty", LOGGER::SEVERITY_FAILURE);
      return FALSE;
    }
  }
  fs::rename(staging, target, ec);
  if (ec) {
    BWLOG_CONDITION(log, u"rename( staging, target ) failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"error = %d", ec.value());
    return FALSE;
  }
  SyncFolder(target.parent_path());
  return TRUE;
}

void CArchiveStaging::Discard() {
  std::error_code ec;
  // remove_all takes links as they are and never follows them out of the folder.
  fs::remove_all(platform::ToFsPath(m_strStaging.str()), ec);
}

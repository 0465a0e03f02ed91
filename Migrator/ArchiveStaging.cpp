// The staging folder of a conversion and its one-step publication.
#include "Migrator/ArchiveStaging.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/PrivateFiles.h"

namespace fs = std::filesystem;

namespace {

// The converter's mark in a staging folder it made. It goes in first and comes out last, just
// before the folder becomes the new archive.
constexpr char kMarkName[] = ".tamber-converter-staging";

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

CString ReasonOf(const std::error_code& error) { return CString::FromUtf8(error.message()); }

CString ReasonOfErrno(int error) {
  return ReasonOf(std::error_code(error != 0 ? error : EIO, std::generic_category()));
}

// A staging folder of the converter: a real folder (no link) with the mark, or an empty one (a
// run killed between making the folder and marking it; removing it loses nothing).
bool IsConverterStaging(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return false;
  if (fs::is_regular_file(fs::symlink_status(folder / kMarkName, ec))) return true;
  return fs::is_empty(folder, ec) && !ec;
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

CArchiveStaging::Prepared CArchiveStaging::Prepare() {
  LOGGER::CBWFuncLog log(u"CArchiveStaging::Prepare");
  log.LogFormat(u"m_strStaging = %s", m_strStaging.GetString());
  m_strProblem.Empty();
  const fs::path staging = platform::ToFsPath(m_strStaging.str());
  std::error_code ec;
  if (fs::exists(fs::symlink_status(staging, ec))) {
    if (!IsConverterStaging(staging)) {
      BWLOG_CONDITION(log, u"not a staging folder of the converter", LOGGER::SEVERITY_FAILURE);
      return Prepared::NotOurs;
    }
    fs::remove_all(staging, ec);
    if (ec) {
      BWLOG_CONDITION(log, u"leftover staging folder not removed", LOGGER::SEVERITY_FAILURE);
      m_strProblem = ReasonOf(ec);
      return Prepared::NotMade;
    }
  }
  // The folders above it, when the user named new ones; a failure shows in the folder's own.
  CUtility::CreateDir(platform::FromFsPath(staging.parent_path()));
  errno = 0;
  if (!platform::CreatePrivateFolder(staging)) {
    const int error = errno;
    BWLOG_CONDITION(log, u"staging folder not made", LOGGER::SEVERITY_FAILURE);
    // Made by someone else since the look above: not ours.
    if (error == EEXIST) return Prepared::NotOurs;
    m_strProblem = ReasonOfErrno(error);
    return Prepared::NotMade;
  }
  m_bMade = true;
  errno = 0;
  if (!platform::CreatePrivateFileIfMissing(staging / kMarkName)) {
    m_strProblem = ReasonOfErrno(errno);
    BWLOG_CONDITION(log, u"staging folder not marked", LOGGER::SEVERITY_FAILURE);
    Discard();
    return Prepared::NotMade;
  }
  // The mark is on the disk before anything that a later run would have to throw away.
  SyncFolder(staging);
  SyncFolder(staging.parent_path());
  return Prepared::Ready;
}

BOOL CArchiveStaging::Publish() {
  LOGGER::CBWFuncLog log(u"CArchiveStaging::Publish");
  m_strProblem.Empty();
  const fs::path staging = platform::ToFsPath(m_strStaging.str());
  const fs::path target = platform::ToFsPath(m_strTarget.str());
  std::error_code ec;
  if (fs::is_directory(target, ec)) {
    // Only an empty folder is given way to; remove() refuses a non-empty one.
    if (!fs::remove(target, ec) || ec) {
      BWLOG_CONDITION(log, u"target folder not empty", LOGGER::SEVERITY_FAILURE);
      m_strProblem = ec ? ReasonOf(ec) : ReasonOfErrno(ENOTEMPTY);
      return FALSE;
    }
  }
  // The new archive does not carry the mark.
  fs::remove(staging / kMarkName, ec);
  if (!ec) fs::rename(staging, target, ec);
  if (ec) {
    BWLOG_CONDITION(log, u"rename( staging, target ) failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"error = %d", ec.value());
    m_strProblem = ReasonOf(ec);
    return FALSE;
  }
  m_bMade = false;  // the folder is the new archive now; nothing of that name is ours any more
  SyncFolder(target.parent_path());
  return TRUE;
}

void CArchiveStaging::Discard() {
  if (!m_bMade) return;
  m_bMade = false;
  std::error_code ec;
  // remove_all takes links as they are and never follows them out of the folder.
  fs::remove_all(platform::ToFsPath(m_strStaging.str()), ec);
}

// The staging folder of a conversion and its one-step publication.
#include "Migrator/ArchiveStaging.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/PrivateFiles.h"

namespace fs = std::filesystem;

namespace {

// The converter's mark in a staging folder it made. It goes in first and comes out last: after
// the folder has become the new archive, or as the last entry of a folder being removed.
constexpr char kMarkName[] = ".tamber-converter-staging";

// The most links followed in a row, as the system follows them in a path; a longer chain is taken
// as one without end.
constexpr int kMaxLinks = 40;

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

// Where a link at |path| leads, link after link (relative ones from the link's folder); |path|
// itself when it is no link, or when the chain does not end (the result would still be a link).
fs::path FollowLinks(const fs::path& path) {
  std::error_code ec;
  fs::path at = path;
  int links = 0;
  for (; fs::is_symlink(fs::symlink_status(at, ec)); ++links) {
    if (links == kMaxLinks) return path;
    const fs::path to = fs::read_symlink(at, ec);
    if (ec) return path;
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  if (links == 0) return path;
  // Named as the system names it (no "..", no link above it) wherever that much exists.
  const fs::path named = fs::weakly_canonical(at, ec);
  return ec ? at : named;
}

CString FollowedFolder(const CString& strFolder) {
  const fs::path given = platform::ToFsPath(strFolder.str());
  const fs::path named = FollowLinks(given);
  return named == given ? strFolder : platform::FromFsPath(named);
}

// Removes a staging folder of the converter and everything in it, its mark last: a kill half-way
// leaves the folder marked (or empty), and so one that the next run removes. Links inside go as
// links; they are never followed.
void RemoveStagingFolder(const fs::path& folder, std::error_code& ec) {
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename() != kMarkName) entries.push_back(it->path());
  }
  for (const fs::path& entry : entries) {
    if (!ec) fs::remove_all(entry, ec);
  }
  if (ec) return;
  SyncFolder(folder);  // the entries are gone on the disk before the mark is
  fs::remove(folder / kMarkName, ec);
  if (!ec) fs::remove(folder, ec);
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
    : m_strTarget(FollowedFolder(WithoutTrailingSeparators(strTargetFolder))),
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
    RemoveStagingFolder(staging, ec);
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

void CArchiveStaging::RemoveMarkLeftInTarget() {
  const fs::path mark = platform::ToFsPath(m_strTarget.str()) / kMarkName;
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(mark, ec))) return;
  LOGGER::CBWFuncLog log(u"CArchiveStaging::RemoveMarkLeftInTarget");
  log.LogFormat(u"m_strTarget = %s", m_strTarget.GetString());
  fs::remove(mark, ec);
}

BOOL CArchiveStaging::Publish() {
  LOGGER::CBWFuncLog log(u"CArchiveStaging::Publish");
  m_strProblem.Empty();
  const fs::path staging = platform::ToFsPath(m_strStaging.str());
  const fs::path target = platform::ToFsPath(m_strTarget.str());
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    // A link whose chain does not end, or one made meanwhile: the rename would put the archive
    // in the link's place, not where the link leads.
    BWLOG_CONDITION(log, u"target folder is a link", LOGGER::SEVERITY_FAILURE);
    std::error_code followed;
    static_cast<void>(fs::canonical(target, followed));  // only its error is wanted
    m_strProblem = followed ? ReasonOf(followed) : ReasonOfErrno(EEXIST);
    return FALSE;
  }
  // The rename takes the place of an absent target or an empty folder in one step and refuses a
  // folder that holds anything. The mark goes along: until the rename is on the disk, the folder
  // of either name is the converter's.
  fs::rename(staging, target, ec);
  if (ec) {
    BWLOG_CONDITION(log, u"rename( staging, target ) failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"error = %d", ec.value());
    m_strProblem = ReasonOf(ec);
    return FALSE;
  }
  m_bMade = false;  // the folder is the new archive now; nothing of that name is ours any more
  SyncFolder(target.parent_path());
  // The new archive does not carry the mark; one left by a kill just here is removed by the next
  // run (RemoveMarkLeftInTarget).
  fs::remove(target / kMarkName, ec);
  if (ec) log.LogFormat(u"mark not removed: %d", ec.value());
  SyncFolder(target);
  return TRUE;
}

void CArchiveStaging::Discard() {
  if (!m_bMade) return;
  m_bMade = false;
  std::error_code ec;
  RemoveStagingFolder(platform::ToFsPath(m_strStaging.str()), ec);
}

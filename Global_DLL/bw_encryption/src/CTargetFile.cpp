/*
 * Open creates a temporary file and records its name, Commit turns it into the target, and the
 * destructor unlinks it if that did not happen.
 */
#include "Global_DLL/bw_encryption/src/CTargetFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace bw {

CTargetFile::CTargetFile(std::filesystem::path target) : m_target(std::move(target)) {}

CTargetFile::~CTargetFile() {
  if (!m_bCommitted && !m_temporary.empty()) ::unlink(m_temporary.c_str());
}

bool CTargetFile::Open() {
  // Beside the target, so that the final rename stays on one file system and is atomic.
  std::filesystem::path folder = m_target.parent_path();
  // A bare name such as out.bin has no parent, so the pattern becomes ./.out.bin.XXXXXX.
  if (folder.empty()) folder = ".";
  std::string pattern = (folder / ("." + m_target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return false;
  m_temporary = pattern;
  m_fd = posix::UniqueFd(fd);
  return true;
}

bool CTargetFile::Commit() {
  // Flushing must precede the rename, or a crash could leave the target name on incomplete
  // content.
  if (::fsync(m_fd.Get()) != 0) return false;
  if (!m_fd.Close()) return false;
  if (std::rename(m_temporary.c_str(), m_target.c_str()) != 0) return false;
  m_bCommitted = true;
  return true;
}

}  // namespace bw

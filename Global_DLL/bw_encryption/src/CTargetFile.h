// A file that is written beside its target under a temporary name and renamed over the target only
// when every write, the flush to disk and the close succeeded. A target that cannot be completed
// is never left half-written: an existing file keeps its old content and a new one does not appear.
// The file is created with mode 0600, since it may hold decrypted data. Not thread-safe.
#pragma once

#include <filesystem>

#include "Global_DLL/bw_encryption/src/PosixFile.h"

namespace bw {

class CTargetFile {
 public:
  explicit CTargetFile(std::filesystem::path target);
  // Removes the temporary file unless Commit succeeded.
  ~CTargetFile();
  CTargetFile(const CTargetFile&) = delete;
  CTargetFile& operator=(const CTargetFile&) = delete;

  // Creates the temporary file beside the target; false with errno set on failure.
  bool Open();
  // The descriptor to write through; valid between Open and Commit.
  int Fd() const { return m_fd.Get(); }
  // Flushes, closes and renames over the target; false with errno set on failure.
  bool Commit();

 private:
  std::filesystem::path m_target;
  std::filesystem::path m_temporary;
  posix::UniqueFd m_fd;
  bool m_bCommitted = false;
};

}  // namespace bw

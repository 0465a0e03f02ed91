// A lock on a folder of the store between threads and processes (flock on the folder itself, so
// no lock file is left anywhere). Writers of temporaries in a folder hold it shared; making a
// sub-folder and removing stale temporaries hold it exclusively, so two processes cannot make two
// folders of one name and a temporary is only removed when nobody is writing it. Released when
// the object goes. Not reentrant: one thread must not hold it twice in different modes.
#pragma once

#include <filesystem>

#include "Platform/Win32/UniqueFd.h"

namespace platform::mapi {

class FolderLock {
 public:
  enum class Mode { Shared, Exclusive };
  // Waits for the lock unless `wait` is false. Held() tells whether it was taken; when not, the
  // cause is in LastFileError (would_block when another holder prevented it).
  FolderLock(const std::filesystem::path& dir, Mode mode, bool wait = true);

  bool Held() const { return m_fd.valid(); }

 private:
  UniqueFd m_fd;
};

}  // namespace platform::mapi

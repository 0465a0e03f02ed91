#include "Platform/Win32/SyncedReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/Win32/UniqueFd.h"

namespace platform {

namespace fs = std::filesystem;

int ReplaceFileSynced(const fs::path& file, std::string_view bytes) {
  fs::path temporary = file;
  temporary += kSyncedReplaceSuffix;
  int error = 0;
  {
    UniqueFd out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!out.valid()) return errno;
    while (error == 0 && !bytes.empty()) {
      const ssize_t put = ::write(out.get(), bytes.data(), bytes.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        error = put == 0 ? ENOSPC : errno;
      } else {
        bytes.remove_prefix(static_cast<size_t>(put));
      }
    }
    if (error == 0 && ::fsync(out.get()) != 0) error = errno;
  }
  if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  const fs::path parent = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  UniqueFd folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return errno;
  return ::fsync(folder.get()) == 0 ? 0 : errno;
}

}  // namespace platform

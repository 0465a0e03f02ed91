#include "Platform/Win32/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "Platform/Win32/UniqueFd.h"

namespace platform {

bool CreatePrivateFileIfMissing(const std::filesystem::path& file) {
  // A file that is there already is never opened: closing a descriptor drops every POSIX lock
  // this process holds on the file through any other descriptor, so opening and closing a
  // database that a connection of this process has open would silently free that connection's
  // locks (SQLite then lets another process checkpoint and delete a log still in use here).
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.valid()) return true;
  if (errno != EEXIST) return false;
  // A file another writer made a moment ago is as good as one made here; a link is not followed.
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) return false;
  if (S_ISREG(info.st_mode)) return true;
  // The reason an open of it would have given.
  errno = S_ISLNK(info.st_mode) ? ELOOP : S_ISDIR(info.st_mode) ? EISDIR : EEXIST;
  return false;
}

bool CreatePrivateFolder(const std::filesystem::path& folder) {
  return ::mkdir(folder.c_str(), 0700) == 0;
}

}  // namespace platform

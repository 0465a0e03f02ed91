#include "Platform/Win32/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "Platform/Win32/UniqueFd.h"

namespace platform {

bool CreatePrivateFileIfMissing(const std::filesystem::path& file) {
  // No O_EXCL: a file another writer made a moment ago is as good as one made here.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  return fd.valid();
}

bool CreatePrivateFolder(const std::filesystem::path& folder) {
  return ::mkdir(folder.c_str(), 0700) == 0;
}

}  // namespace platform

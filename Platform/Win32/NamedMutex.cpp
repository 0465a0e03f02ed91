// Named mutexes as flock-held lock files in the runtime folder.
#include "Platform/Win32/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/PrivateFolders.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/UniqueFd.h"
#include "Platform/Win32/WinError.h"

namespace platform {
namespace {

class MutexObject final : public KernelObject {
 public:
  explicit MutexObject(UniqueFd fd) : m_fd(std::move(fd)) {}

 private:
  UniqueFd m_fd;  // closing it lets the lock go
};

// The lock file of |name| opened read-write; |create| makes it when missing. -1 with the last
// error set on failure.
UniqueFd OpenLockFile(LPCWSTR name, bool create) {
  if (name == nullptr || *name == 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return UniqueFd();
  }
  std::filesystem::path folder = RuntimeFolder();
  if (folder.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return UniqueFd();
  }
  std::filesystem::path file = folder / NamedMutexFile(name);
  int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
  UniqueFd fd(::open(file.c_str(), flags, 0600));
  if (!fd.valid()) SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrnoToWinError(errno));
  return fd;
}

bool TryLock(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

std::string NamedMutexFile(std::u16string_view name) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "mutex-";
  for (unsigned char c : Utf16ToUtf8(name)) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

}  // namespace platform

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR name) {
  platform::UniqueFd fd = platform::OpenLockFile(name, true);
  if (!fd.valid()) return nullptr;
  bool held = platform::TryLock(fd.get());
  HANDLE handle = platform::HandleTable::Instance().Insert(
      std::make_shared<platform::MutexObject>(held ? std::move(fd) : platform::UniqueFd()));
  SetLastError(held ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return handle;
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
  platform::UniqueFd fd = platform::OpenLockFile(name, false);
  if (!fd.valid()) return nullptr;
  // A lock we can take means that no holder is left: the file is only a leftover.
  if (platform::TryLock(fd.get())) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return platform::HandleTable::Instance().Insert(
      std::make_shared<platform::MutexObject>(platform::UniqueFd()));
}

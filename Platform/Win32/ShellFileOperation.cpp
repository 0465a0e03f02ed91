// The shell's move of files: rename where possible, a synced copy and a rename across file
// systems, the source removed last.
#include "Platform/Win32/ShellFileOperation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/UniqueFd.h"
#include "Platform/Win32/WinError.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::mutex g_faultLock;  // guards g_fault
FileOperationFault g_fault;

bool FaultAt(const fs::path& source) {
  std::lock_guard lock(g_faultLock);
  return g_fault && g_fault(source);
}

std::vector<std::u16string> SplitMultiString(LPCWSTR list) {
  std::vector<std::u16string> items;
  if (list == nullptr) return items;
  for (const char16_t* p = list; *p != 0;) {
    std::u16string item(p);
    p += item.size() + 1;
    items.push_back(std::move(item));
  }
  return items;
}

// Copies the file's bytes into a new file |to| (mode 0600) and syncs it. 0 or an errno.
int CopyAndSync(const fs::path& from, const fs::path& to) {
  UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return errno;
  UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!out.valid()) return errno;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(in.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      ssize_t wrote = ::write(out.get(), buffer + done, static_cast<size_t>(got - done));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) return errno;
      done += wrote;
    }
  }
  if (::fsync(out.get()) != 0) return errno;
  return 0;
}

// Where the copy of a move across file systems is made before it is renamed over |to|.
fs::path CopyBeside(const fs::path& to) {
  fs::path copy = to;
  copy += ".tamber-move";
  return copy;
}

// Moves one file; 0 or an errno. Across file systems the destination appears whole or not at all,
// and the source goes only once the destination is safe.
int MoveOne(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  if (ec) return ec.value();
  if (::rename(from.c_str(), to.c_str()) == 0) return 0;
  if (errno != EXDEV) return errno;
  struct stat info {};
  if (::lstat(from.c_str(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EXDEV;  // folders and links are not moved across
  const fs::path temporary = CopyBeside(to);
  ::unlink(temporary.c_str());
  int error = CopyAndSync(from, temporary);
  if (error == 0 && ::rename(temporary.c_str(), to.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  UniqueFd folder(::open(to.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) ::fsync(folder.get());
  if (::unlink(from.c_str()) != 0) return errno;
  return 0;
}

}  // namespace

bool RemoveCutOffMoveCopy(LPCWSTR destination) {
  if (destination == nullptr) return false;
  const fs::path copy = CopyBeside(ToFsPath(destination));
  return ::unlink(copy.c_str()) == 0 || errno == ENOENT;
}

void SetFileOperationFault(FileOperationFault fault) {
  std::lock_guard lock(g_faultLock);
  g_fault = std::move(fault);
}

}  // namespace platform

int SHFileOperationW(SHFILEOPSTRUCTW* operation) {
  auto fail = [](DWORD error) {
    SetLastError(error);
    return static_cast<int>(error);
  };
  if (operation == nullptr) return fail(ERROR_INVALID_PARAMETER);
  operation->fAnyOperationsAborted = FALSE;
  if (operation->wFunc != FO_MOVE || (operation->fFlags & FOF_MULTIDESTFILES) == 0)
    return fail(ERROR_NOT_SUPPORTED);
  auto sources = platform::SplitMultiString(operation->pFrom);
  auto targets = platform::SplitMultiString(operation->pTo);
  if (sources.empty() || sources.size() != targets.size()) return fail(ERROR_INVALID_PARAMETER);
  for (size_t i = 0; i < sources.size(); ++i) {
    std::filesystem::path from = platform::ToFsPath(sources[i]);
    std::filesystem::path to = platform::ToFsPath(targets[i]);
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(from, ec)))
      return fail(ERROR_FILE_NOT_FOUND);
    if (platform::FaultAt(from)) return fail(ERROR_WRITE_FAULT);
    if (int error = platform::MoveOne(from, to); error != 0)
      return fail(platform::PathErrnoToWinError(error, to));
  }
  SetLastError(ERROR_SUCCESS);
  return 0;
}

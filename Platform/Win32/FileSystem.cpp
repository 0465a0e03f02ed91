/*
 * Carries out the Windows calls that work on paths rather than handles: deleting, moving, copying,
 * attributes, folders, temporary names and free space. Each call turns its path into a file-system
 * path, makes the matching system call and translates errno into the last error. Copies, and moves
 * between file systems, share one helper that fills a temporary file beside the target and renames
 * it into place, so the target name never shows a half-written file. Since errno carries the
 * reason between the steps, it must be read or saved before another system call can change it.
 */
#include "Platform/Win32/FileSystem.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <vector>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/UniqueFd.h"
#include "Platform/Win32/WinError.h"

namespace fs = std::filesystem;
using platform::UniqueFd;

namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The path goes along with errno because the Windows error can depend on it, not on the number
// alone.
BOOL FailPath(int err, const fs::path& path) {
  platform::SetLastErrorFromPathErrno(err, path);
  return FALSE;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write that takes nothing sets no errno, so one is supplied for the callers, who report
      // errno.
      if (put == 0) errno = ENOSPC;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// Makes the entry of |file| in its folder durable (the rename that put it there).
void SyncFolderOf(const fs::path& file) {
  // A bare name such as "a.txt" has no parent path, and its entry is in the current folder.
  // Failures here are not reported: the rename has already happened.
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  UniqueFd handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle.valid()) ::fsync(handle.get());
}

// Copies |from| into a fresh file beside |to| and renames it into place. errno on failure.
bool CopyIntoPlace(const fs::path& from, const fs::path& to, bool replace, bool sync) {
  UniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.valid()) return false;
  struct stat info {};
  if (::fstat(source.get(), &info) != 0) return false;
  if (S_ISDIR(info.st_mode)) {
    errno = EACCES;
    return false;
  }
  // The temporary name starts with a dot and keeps the target's name: "a.txt" gives ".a.txt." and
  // six characters chosen by mkostemp. It must be in the target's folder, since a rename works
  // only within one file system.
  std::string hidden(1, '.');
  hidden += to.filename().string();
  hidden += ".XXXXXX";
  std::string pattern = (to.parent_path().empty() ? fs::path(".") : to.parent_path()) / hidden;
  // mkostemp writes the chosen name back into its argument, so it needs a writable,
  // zero-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  UniqueFd target(::mkostemp(name.data(), O_CLOEXEC));
  if (!target.valid()) return false;
  // Saves errno around the unlink, so that the caller sees why the copy failed and not how the
  // clean-up went.
  auto discard = [&] {
    int err = errno;
    ::unlink(name.data());
    errno = err;
    return false;
  };
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return discard();
    if (got == 0) break;
    if (!WriteAll(target.get(), buffer.data(), static_cast<std::size_t>(got))) return discard();
  }
  // mkostemp creates the file with mode 0600, so the mode of the source is put on before the file
  // gets its final name.
  if (::fchmod(target.get(), info.st_mode & 07777) != 0) return discard();
  // The content is flushed before the rename; otherwise a crash could leave the new name on
  // missing data.
  if (sync && ::fsync(target.get()) != 0) return discard();
  target.Reset();
  // RENAME_NOREPLACE makes the kernel check and rename in one step, failing with EEXIST, so a
  // target that appears during the copy is not overwritten.
  int renamed = replace
                    ? ::rename(name.data(), to.c_str())
                    : ::renameat2(AT_FDCWD, name.data(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (renamed != 0) return discard();
  return true;
}

}  // namespace

BOOL DeleteFileW(LPCWSTR fileName) {
  if (!fileName) return Fail(ERROR_INVALID_PARAMETER);
  fs::path path = platform::ToFsPath(fileName);
  struct stat info {};
  // lstat does not follow links, so a symbolic link to a folder is removed as a link, while a real
  // folder is refused.
  if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (::unlink(path.c_str()) != 0) return FailPath(errno, path);
  return TRUE;
}

// Tries a plain rename first. Only when the two paths are on different file systems (EXDEV),
// copying is allowed and the source is a regular file does it copy and then remove the source.
BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags) {
  if (!existing || !target) return Fail(ERROR_INVALID_PARAMETER);
  fs::path from = platform::ToFsPath(existing);
  fs::path to = platform::ToFsPath(target);
  const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  struct stat info {};
  if (::lstat(from.c_str(), &info) != 0) return FailPath(errno, from);
  const bool writeThrough = (flags & MOVEFILE_WRITE_THROUGH) != 0;
  int moved = replace ? ::rename(from.c_str(), to.c_str())
                      : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (moved == 0) {
    if (writeThrough) SyncFolderOf(to);
    return TRUE;
  }
  int err = errno;
  if (err == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && S_ISREG(info.st_mode)) {
    if (!CopyIntoPlace(from, to, replace, writeThrough)) {
      return FailPath(errno, to);
    }
    // The target's folder is synced before the source name is removed, so that the old name goes
    // last.
    if (writeThrough) SyncFolderOf(to);
    ::unlink(from.c_str());
    return TRUE;
  }
  if (err == EEXIST || (err == ENOTEMPTY && !replace)) return Fail(ERROR_ALREADY_EXISTS);
  // The rename's errno does not say which path it concerns: if the source is still there, the
  // target is blamed, for example for a missing folder.
  return FailPath(err, ::access(from.c_str(), F_OK) == 0 ? to : from);
}

BOOL MoveFileW(LPCWSTR existing, LPCWSTR target) {
  return MoveFileExW(existing, target, MOVEFILE_COPY_ALLOWED);
}

// Follows a symbolic link at the source and copies the content it leads to. The copy is not
// flushed to disk, unlike a write-through move.
BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists) {
  if (!existing || !target) return Fail(ERROR_INVALID_PARAMETER);
  fs::path from = platform::ToFsPath(existing);
  fs::path to = platform::ToFsPath(target);
  struct stat info {};
  if (::stat(from.c_str(), &info) != 0) return FailPath(errno, from);
  if (::stat(to.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (!CopyIntoPlace(from, to, !failIfExists, false)) {
    int err = errno;
    // An existing target is ERROR_FILE_EXISTS here, whereas MoveFileExW reports
    // ERROR_ALREADY_EXISTS.
    if (err == EEXIST) return Fail(ERROR_FILE_EXISTS);
    return FailPath(err, to);
  }
  return TRUE;
}

// A symbolic link whose target is missing counts as not existing, because stat follows it.
BOOL PathFileExistsW(LPCWSTR path) {
  if (!path) return FALSE;
  struct stat info {};
  return ::stat(platform::ToFsPath(path).c_str(), &info) == 0 ? TRUE : FALSE;
}

// Compares device and inode instead of text, so two spellings, hard links or a symbolic link to
// one file all match. A path that cannot be examined matches nothing, not even itself.
bool platform::SameFile(LPCWSTR one, LPCWSTR other) {
  if (!one || !other) return false;
  struct stat first {
  }, second{};
  if (::stat(platform::ToFsPath(one).c_str(), &first) != 0 ||
      ::stat(platform::ToFsPath(other).c_str(), &second) != 0)
    return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES /*security*/) {
  if (!pathName) return Fail(ERROR_INVALID_PARAMETER);
  fs::path path = platform::ToFsPath(pathName);
  if (::mkdir(path.c_str(), 0777) != 0) {
    int err = errno;
    // A missing parent is "path not found" even though the new folder itself is the missing name.
    return Fail(err == ENOENT ? ERROR_PATH_NOT_FOUND : platform::ErrnoToWinError(err));
  }
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
  if (!pathName) return Fail(ERROR_INVALID_PARAMETER);
  fs::path path = platform::ToFsPath(pathName);
  if (::rmdir(path.c_str()) != 0) {
    int err = errno;
    return Fail(err == ENOTDIR ? ERROR_DIRECTORY : platform::PathErrnoToWinError(err, path));
  }
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR pathName) {
  if (!pathName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  fs::path path = platform::ToFsPath(pathName);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    platform::SetLastErrorFromPathErrno(errno, path);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = 0;
  if (S_ISDIR(info.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  // Read-only comes from the owner's write bit and hidden from a leading dot: ".cfg" with mode
  // 0400 gives 0x1 | 0x2 = 0x3. FILE_ATTRIBUTE_NORMAL is returned only when no other bit is set.
  if (!(info.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  std::string name = path.filename().string();
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

BOOL SetFileAttributesW(LPCWSTR pathName, DWORD attributes) {
  if (!pathName) return Fail(ERROR_INVALID_PARAMETER);
  fs::path path = platform::ToFsPath(pathName);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return FailPath(errno, path);
  mode_t mode = info.st_mode & 07777;
  // Setting read-only takes the write bit from everyone, clearing it gives it back to the owner
  // alone: 0664 becomes 0444, then 0644. Other attributes have no effect.
  mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH))
                                                : (mode | S_IWUSR);
  if (::chmod(path.c_str(), mode) != 0) return FailPath(errno, path);
  return TRUE;
}

// A non-zero |unique| only builds the name, without touching the disk. With zero a free number is
// searched for and the empty file is left in place, which reserves the name for the caller.
UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefix, UINT unique, LPWSTR tempFileName) {
  if (!pathName || !tempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  CString folder(pathName);
  if (!folder.IsEmpty() && folder.Right(1) != u"\\" && folder.Right(1) != u"/") {
    // Follows the separator style the caller already uses, since the finished name goes back to
    // them.
    folder += folder.Find(u'\\') >= 0 ? u'\\' : u'/';
  }
  CString start = CString(prefix).Left(3);
  auto nameFor = [&](UINT number) {
    CString name;
    name.Format(u"%s%s%X.tmp", folder, start, number & 0xFFFF);
    return name;
  };
  auto deliver = [&](const CString& name) -> bool {
    // The terminator must fit too, so the longest name has MAX_PATH - 1 characters.
    if (name.GetLength() >= MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
    std::copy(name.str().begin(), name.str().end(), tempFileName);
    tempFileName[name.GetLength()] = u'\0';
    return true;
  };
  if (unique != 0) return deliver(nameFor(unique)) ? (unique & 0xFFFF) : 0;
  fs::path fsFolder = platform::ToFsPath(folder.str());
  struct stat info {};
  if (::stat(fsFolder.empty() ? "." : fsFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  std::random_device seed;
  UINT number = (seed() % 0xFFFF) + 1;
  // Numbers run from 1 to 0xFFFF and wrap from 0xFFFF to 1, so each is tried once from a random
  // start. 0 is left out because it reports failure.
  for (UINT tries = 0; tries < 0xFFFF; ++tries, number = number % 0xFFFF + 1) {
    CString name = nameFor(number);
    // O_EXCL makes the check and the creation one step, so two processes cannot both get the same
    // name.
    UniqueFd fd(::open(platform::ToFsPath(name.str()).c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.valid()) {
      if (!deliver(name)) {
        ::unlink(platform::ToFsPath(name.str()).c_str());
        return 0;
      }
      return number;
    }
    if (errno != EEXIST) {
      platform::SetLastErrorFromErrno(errno);
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR directory, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalBytes, PULARGE_INTEGER totalFreeBytes) {
  fs::path path = directory ? platform::ToFsPath(directory) : fs::path(".");
  if (path.empty()) path = ".";
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return FailPath(errno, path);
  if (freeBytesAvailableToCaller) {
    // f_bavail leaves out the blocks reserved for root, which f_bfree below includes. Counts are
    // in f_frsize units and widened before multiplying: 1000 blocks of 4096 give 4096000 bytes.
    freeBytesAvailableToCaller->QuadPart = static_cast<ULONGLONG>(info.f_bavail) * info.f_frsize;
  }
  if (totalBytes) totalBytes->QuadPart = static_cast<ULONGLONG>(info.f_blocks) * info.f_frsize;
  if (totalFreeBytes)
    totalFreeBytes->QuadPart = static_cast<ULONGLONG>(info.f_bfree) * info.f_frsize;
  return TRUE;
}

#include "Platform/Mapi/WholeFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "Platform/Mapi/FolderLock.h"
#include "Platform/Win32/UniqueFd.h"

namespace platform::mapi {
namespace fs = std::filesystem;
namespace {

thread_local std::error_code t_lastFileError;

class FileKindCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "file kind"; }
  std::string message(int) const override { return "not a regular file"; }
};

std::error_code Failed(std::error_code error) {
  t_lastFileError = error;
  return error;
}
std::error_code FailedErrno(int error) {
  return Failed(std::error_code(error, std::generic_category()));
}

// The folder a relative or absolute file name lives in ("." for a bare name).
fs::path FolderOf(const fs::path& file) {
  fs::path parent = file.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// The temporary name pattern beside `target`: hidden, so a folder listing never takes it for a
// message, and recognisable by IsTemporaryName. A long name is cut so that the temporary name
// stays within the file system's limit whenever the target's does.
std::string TemporaryPattern(const fs::path& target) {
  constexpr std::size_t kKeptBytes = 64;
  std::string name = target.filename().string();
  if (name.size() > kKeptBytes) name.resize(kKeptBytes);
  return (FolderOf(target) / ("." + name + ".tmp.XXXXXX")).string();
}

std::error_code WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return FailedErrno(errno);
    if (wrote == 0) return FailedErrno(EIO);
    done += static_cast<std::size_t>(wrote);
  }
  return {};
}

std::error_code SyncFolder(const fs::path& dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid() || ::fsync(fd.get()) != 0) return FailedErrno(errno);
  return {};
}

}  // namespace

std::error_code LastFileError() { return t_lastFileError; }
void SetLastFileError(std::error_code error) { t_lastFileError = error; }
void ClearLastFileError() { t_lastFileError.clear(); }

std::error_code NotARegularFile() {
  static const FileKindCategory category;
  return std::error_code(1, category);
}

std::error_code RenameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return FailedErrno(errno);
  // A file system without the flag: a hard link is just as exclusive (files only).
  if (::link(from.c_str(), to.c_str()) != 0) return FailedErrno(errno);
  ::unlink(from.c_str());
  return {};
}

std::error_code WriteWholeFile(const fs::path& file, std::span<const std::uint8_t> bytes,
                               const WriteOptions& options) {
  return WriteWholeFile(
      file, [bytes](const auto& put) { return put(bytes); }, options);
}

std::error_code WriteWholeFile(const fs::path& file, const FileBytesProducer& produce,
                               const WriteOptions& options) {
  struct stat existing {};
  if (::lstat(file.c_str(), &existing) == 0) {
    if (S_ISLNK(existing.st_mode)) return FailedErrno(ELOOP);
    if (S_ISDIR(existing.st_mode)) return FailedErrno(EISDIR);
    if (!options.replace) return FailedErrno(EEXIST);
  }
  FolderLock writing(FolderOf(file), FolderLock::Mode::Shared);
  // A folder one may write in but not read (no lock to take there) still takes the file; such a
  // folder is never the store's, so no cleaner can be at work in it.
  if (!writing.Held() && LastFileError() != std::errc::permission_denied) return LastFileError();
  std::string temporary = TemporaryPattern(file);
  // mkostemp creates 0600 less the umask, which is what an export wants.
  UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) return FailedErrno(errno);
  std::error_code error;
  if (options.privateExactly && ::fchmod(fd.get(), 0600) != 0) error = FailedErrno(errno);
  if (!error) {
    const int out = fd.get();
    error = produce([out](std::span<const std::uint8_t> bytes) { return WriteAll(out, bytes); });
  }
  if (!error && options.syncFile && ::fsync(fd.get()) != 0) error = FailedErrno(errno);
  if (!error && ::close(fd.release()) != 0) error = FailedErrno(errno);
  if (!error) {
    if (options.replace) {
      if (::rename(temporary.c_str(), file.c_str()) != 0) error = FailedErrno(errno);
    } else {
      error = RenameNoReplace(temporary, file);
    }
  }
  if (error) {
    ::unlink(temporary.c_str());
    return error;
  }
  if (options.syncFolder) return SyncFolder(FolderOf(file));
  return {};
}

std::error_code SyncWrittenFiles(const std::vector<fs::path>& files,
                                 const std::vector<fs::path>& folders) {
  // In groups, so that a long list never holds many descriptors at once.
  constexpr std::size_t kGroup = 64;
  std::error_code first;
  auto note = [&first](int error) {
    if (!first) first = FailedErrno(error);
  };
  for (std::size_t start = 0; start < files.size(); start += kGroup) {
    std::vector<UniqueFd> open;
    for (std::size_t i = start; i < std::min(files.size(), start + kGroup); ++i) {
      UniqueFd fd(::open(files[i].c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
      if (!fd.valid()) {
        if (errno != ENOENT) note(errno);
        continue;
      }
      // Only a start: the waits below then overlap instead of coming one after another.
      ::sync_file_range(fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
      open.push_back(std::move(fd));
    }
    for (UniqueFd& fd : open)
      if (::fsync(fd.get()) != 0) note(errno);
  }
  for (const fs::path& dir : folders) {
    UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
      if (errno != ENOENT) note(errno);
      continue;
    }
    if (::fsync(fd.get()) != 0) note(errno);
  }
  return first;
}

std::error_code ReadWholeFile(const fs::path& file, bool followLinks,
                              std::vector<std::uint8_t>& bytes) {
  // O_NONBLOCK: opening a FIFO for reading must not wait for a writer; fstat then refuses it.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
  UniqueFd fd(::open(file.c_str(), flags));
  if (!fd.valid()) return FailedErrno(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return FailedErrno(errno);
  if (!S_ISREG(info.st_mode)) return Failed(NotARegularFile());
  try {
    bytes.resize(static_cast<std::size_t>(info.st_size));
  } catch (const std::bad_alloc&) {
    return FailedErrno(ENOMEM);
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return FailedErrno(errno);
    if (got == 0) break;  // the file shrank since fstat
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return {};
}

std::error_code MakePrivateFolder(const fs::path& dir) {
  fs::path parent = dir.parent_path();
  std::error_code error;
  if (!parent.empty() && !fs::exists(parent, error)) {
    if (auto made = MakePrivateFolder(parent); made && made != std::errc::file_exists) return made;
  }
  if (::mkdir(dir.c_str(), 0700) != 0) return FailedErrno(errno);
  // The umask may have taken more; the store wants exactly owner-only.
  if (::chmod(dir.c_str(), 0700) != 0) return FailedErrno(errno);
  return {};
}

fs::path MakeTemporaryFolderBeside(const fs::path& target) {
  std::string pattern = TemporaryPattern(target);
  if (!::mkdtemp(pattern.data())) {
    FailedErrno(errno);
    return {};
  }
  return pattern;
}

bool IsTemporaryName(std::string_view name) {
  if (name.size() < 2 || name.front() != '.') return false;
  auto has = [&](std::string_view part) { return name.find(part) != std::string_view::npos; };
  bool endsNew = name.size() > 4 && name.substr(name.size() - 4) == ".new";
  return has(".tmp.") || endsNew || has(".msg.") || has(".props.");
}

std::size_t RemoveStaleTemporaries(const fs::path& dir) {
  std::error_code error;
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir, error))
    if (IsTemporaryName(entry.path().filename().string())) found.push_back(entry.path());
  if (found.empty()) return 0;
  FolderLock nobodyWriting(dir, FolderLock::Mode::Exclusive, false);
  if (!nobodyWriting.Held()) return 0;
  std::size_t removed = 0;
  for (const auto& path : found) removed += fs::remove_all(path, error) > 0 ? 1 : 0;
  return removed;
}

}  // namespace platform::mapi

/*
 * Replaces a file by writing a uniquely named sibling, syncing it, renaming it over the target and
 * syncing the folder. The parser maps such a sibling's name back to its target, and the cleanup
 * uses it to decide what to delete, so the name built by the writer and the one parsed must stay
 * in step.
 */
#include "Platform/Win32/SyncedReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "Platform/Win32/UniqueFd.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUniquePart = ".XXXXXX";

}  // namespace

std::optional<std::string> SyncedReplaceTarget(std::string_view name) {
  if (name.size() <= kSyncedReplaceSuffix.size() || !name.ends_with(kSyncedReplaceSuffix))
    return std::nullopt;
  name.remove_suffix(kSyncedReplaceSuffix.size());
  // "<target>.new" is what earlier versions left; "<target>.<6 characters>.new" today's.
  const size_t dot = name.size() > kUniquePart.size() ? name.size() - kUniquePart.size() : 0;
  // "log.Ab12Cd.new" is "log.Ab12Cd" by now, with its dot at 3, which gives "log"; "log.new" is
  // "log", too short for a unique part, and is returned whole.
  if (dot > 0 && name[dot] == '.' && name.find('.', dot + 1) == std::string_view::npos)
    return std::string(name.substr(0, dot));
  return std::string(name);
}

void RemoveSyncedReplaceLeftovers(const fs::path& folder,
                                  const std::function<bool(const std::string&)>& isTarget) {
  std::error_code ec;
  std::vector<fs::path> leftovers;
  // Paths are collected first, so that the folder does not change under the iterator. An
  // unreadable folder ends the loop, and errors are not reported.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::optional<std::string> target = SyncedReplaceTarget(it->path().filename().string());
    if (target && isTarget(*target)) leftovers.push_back(it->path());
  }
  for (const fs::path& leftover : leftovers) fs::remove(leftover, ec);
}

int ReplaceFileSynced(const fs::path& file, std::string_view bytes) {
  // A name of this writer's own, made with O_EXCL: two writers of one record (two processes, or
  // a cleaner of leftovers) never write into or remove each other's temporary file.
  std::string temporary =
      file.string() + std::string(kUniquePart) + std::string(kSyncedReplaceSuffix);
  int error = 0;
  {
    // The suffix length tells mkostemps that the six X's stand before ".new"; it writes the chosen
    // name back into the string.
    UniqueFd out(
        ::mkostemps(temporary.data(), static_cast<int>(kSyncedReplaceSuffix.size()), O_CLOEXEC));
    if (!out.valid()) return errno;
    while (error == 0 && !bytes.empty()) {
      const ssize_t put = ::write(out.get(), bytes.data(), bytes.size());
      if (put < 0 && errno == EINTR) continue;
      // A write of 0 bytes counts as a full disk, since retrying it could loop forever.
      if (put <= 0) {
        error = put == 0 ? ENOSPC : errno;
      } else {
        bytes.remove_prefix(static_cast<size_t>(put));
      }
    }
    // The data must be synced before the rename, or a power cut could leave the new name on
    // incomplete contents.
    if (error == 0 && ::fsync(out.get()) != 0) error = errno;
  }
  if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  // A bare file name has no parent path, so its folder is the current one.
  const fs::path parent = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  UniqueFd folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return errno;
  return ::fsync(folder.get()) == 0 ? 0 : errno;
}

}  // namespace platform

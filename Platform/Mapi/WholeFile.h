// Whole files for the folder-based store and for the files a user asks for (exports): read in one
// go from regular files only, written so that they appear whole or not at all (a temporary file
// beside the target, synced, then renamed over it or linked in only when the name is free), with
// private modes whatever the source's mode, never through a symbolic link. Also the private
// folders of the store and the removal of temporaries left behind by a killed writer.
//
// Writers hold a shared lock (flock) on the folder of the file while their temporary exists;
// RemoveStaleTemporaries takes that lock exclusively and without waiting, so it only removes
// temporaries nobody is writing. Every failing call also records its cause for LastFileError,
// so a caller several layers up can say what really went wrong ("No space left on device").
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform::mapi {

// The cause of the last failing file step of this thread (a system error, or NotARegularFile()).
std::error_code LastFileError();
void SetLastFileError(std::error_code error);
void ClearLastFileError();

// The error for a path that names a directory, FIFO, device or socket where a regular file is
// needed; its message is "not a regular file".
std::error_code NotARegularFile();

struct WriteOptions {
  bool replace = true;         // false: fails with file_exists when the target exists
  bool privateExactly = true;  // 0600 whatever the umask; false: 0600 less the umask (exports)
  bool syncFolder = false;     // also sync the folder, so the new name survives a power cut
  // false: the new file is renamed into place without waiting for the disk; the caller makes
  // it durable later with SyncWrittenFiles (a kill still finds the old file or the new one whole)
  bool syncFile = true;
};

// Puts `bytes` at `file` as described above. A symbolic link at `file` is never written through
// or replaced: too_many_symbolic_link_levels. On failure `file` is as it was and no temporary
// stays.
std::error_code WriteWholeFile(const std::filesystem::path& file,
                               std::span<const std::uint8_t> bytes, const WriteOptions& options);

// Hands a file's bytes to `put` in order, piece by piece, and gives back the first error `put`
// answers, or one of its own.
using FileBytesProducer = std::function<std::error_code(
    const std::function<std::error_code(std::span<const std::uint8_t>)>& put)>;
// The same, the bytes coming from `produce` as they are made, so that a large file is never held
// whole in memory on its way to the disk. When `produce` fails, `file` is as it was.
std::error_code WriteWholeFile(const std::filesystem::path& file, const FileBytesProducer& produce,
                               const WriteOptions& options);

// Makes durable what was written with syncFile false: the contents of `files` (wherever they
// were renamed since; a file gone meanwhile is passed over) and then the entries of `folders`.
// Writing back is started for every file before any is waited for, so a batch of files costs
// about one disk flush instead of one each. The first failure is given back (and recorded).
std::error_code SyncWrittenFiles(const std::vector<std::filesystem::path>& files,
                                 const std::vector<std::filesystem::path>& folders);

// Reads the regular file `file` whole. With `followLinks` false a symbolic link is refused
// (too_many_symbolic_link_levels); a FIFO or device is refused without being opened for reading
// (NotARegularFile()), so the call never blocks.
std::error_code ReadWholeFile(const std::filesystem::path& file, bool followLinks,
                              std::vector<std::uint8_t>& bytes);

// Makes `dir` (and missing parents) with mode 0700. file_exists when `dir` exists already.
std::error_code MakePrivateFolder(const std::filesystem::path& dir);

// A new private folder beside `target` with a temporary name, for building something that is
// then renamed into place (RenameNoReplace). Empty on failure (cause in LastFileError).
std::filesystem::path MakeTemporaryFolderBeside(const std::filesystem::path& target);

// Renames `from` to `to` only if `to` does not exist (file_exists otherwise), in one step.
std::error_code RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// True for the names of the temporaries made here (and by earlier versions of the store).
bool IsTemporaryName(std::string_view name);

// Removes every temporary in `dir` when no writer is at work there. Returns how many went.
std::size_t RemoveStaleTemporaries(const std::filesystem::path& dir);

}  // namespace platform::mapi

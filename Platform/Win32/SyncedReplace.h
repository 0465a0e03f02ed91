// Replacing a small record file whole and durably: the system's journals (the batch journals of
// the archive and the record of an archive move) are written only through this, so that a kill or
// a power cut leaves either the record before or the record after, never part of one, and a
// record is on the disk before the step it guards is taken.
//
// The temporary file is "<file>.<6 random characters>.new" beside the target (owner-only, made
// with O_EXCL), the writer's own, so that writers of one record in two processes never share it,
// and a reader of the folder can recognise and clear one a kill left behind (while no writer can
// be at work: the caller's to know).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// What ends the name of ReplaceFileSynced's temporary file.
inline constexpr std::string_view kSyncedReplaceSuffix = ".new";

// The name of the file that the temporary file |name| (a name in a folder, not a path) was
// written for, also in the fixed form "<file>.new" of earlier versions; nullopt when |name| is
// not the name of such a temporary file.
std::optional<std::string> SyncedReplaceTarget(std::string_view name);

// Writes |bytes| into the temporary file, syncs it, renames it over |file| and syncs the folder:
// one file sync and one folder sync. 0 once all of that is done; otherwise the errno of the step
// that failed, the temporary file removed and |file| as it was (or, when only the folder's sync
// failed, already replaced).
int ReplaceFileSynced(const std::filesystem::path& file, std::string_view bytes);

// Removes from |folder| the temporary files of ReplaceFileSynced that writers cut off (a kill, a
// power cut) left, of the files whose names |isTarget| accepts. Only while no writer of those
// files can be at work: the caller's to know.
void RemoveSyncedReplaceLeftovers(const std::filesystem::path& folder,
                                  const std::function<bool(const std::string&)>& isTarget);

}  // namespace platform

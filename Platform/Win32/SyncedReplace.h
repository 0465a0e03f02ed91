// Replacing a small record file whole and durably: the system's journals (the batch journals of
// the archive and the record of an archive move) are written only through this, so that a kill or
// a power cut leaves either the record before or the record after, never part of one, and a
// record is on the disk before the step it guards is taken.
//
// The temporary file is "<file>.new" beside the target (owner-only), so that a reader of the
// folder can recognise and clear one a kill left behind.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// What ReplaceFileSynced appends to the target's name for its temporary file.
inline constexpr std::string_view kSyncedReplaceSuffix = ".new";

// Writes |bytes| into the temporary file, syncs it, renames it over |file| and syncs the folder:
// one file sync and one folder sync. 0 once all of that is done; otherwise the errno of the step
// that failed, the temporary file removed and |file| as it was (or, when only the folder's sync
// failed, already replaced).
int ReplaceFileSynced(const std::filesystem::path& file, std::string_view bytes);

}  // namespace platform

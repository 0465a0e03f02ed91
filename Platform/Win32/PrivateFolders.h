// The per-user private folders of this platform layer and the root of its per-user state.
//
// TAMBER_ROOT: when this environment variable names a folder, every piece of per-user state of the
// platform layer lives under it: the registry files (<root>/registry), the special folders
// (<root>/AppData/Roaming, <root>/AppData/Local, <root>/Documents, <root>/Windows,
// <root>/ProgramFiles), the private temporary folder (<root>/tmp) and the runtime folder
// (<root>/run). Tests point it at a fresh folder each. It is read at every call, never cached.
// Without it, state lives in $XDG_STATE_HOME/tamber (~/.local/state/tamber) and the special
// folders are the XDG ones (see KnownFolders.h).
#pragma once

#include <filesystem>

namespace platform {

// $TAMBER_ROOT when set (and not empty), else empty.
std::filesystem::path TestRootOverride();
// The root of the platform layer's own state: $TAMBER_ROOT, or $XDG_STATE_HOME/tamber.
std::filesystem::path StateRoot();

// Creates |folder| (and missing parents) and checks that it is a real folder, not a link, owned by
// this user; tightens its mode to 0700. False (errno set) when any check fails: the folder then
// belongs to someone else and must not be used.
bool EnsurePrivateFolder(const std::filesystem::path& folder);

// The per-user private temporary folder, mode 0700: <root>/tmp, or $TMPDIR (or /tmp) /
// "tamber-<uid>". Empty when it cannot be made safe (someone else owns the name).
std::filesystem::path PrivateTempFolder();
// The per-user runtime folder for named objects (sockets, locks), mode 0700: <root>/run, or
// $XDG_RUNTIME_DIR/tamber when that folder is ours and private, or the temp area's
// "tamber-run-<uid>". Empty when it cannot be made safe.
std::filesystem::path RuntimeFolder();

}  // namespace platform

/*
 * Works out the user's state, temporary and runtime folders afresh from the environment on each
 * call. The test root wins over every other source. Temporary and runtime folders are returned
 * only after EnsurePrivateFolder accepts them, so callers must check for an empty path; StateRoot
 * merely computes a path and creates nothing.
 */
#include "Platform/Win32/PrivateFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

fs::path EnvPath(const char* name) {
  const char* value = std::getenv(name);
  // XDG asks to ignore relative values; so do we, for every variable read here.
  if (!value || value[0] != '/') return {};
  return fs::path(value);
}

fs::path HomeFolder() {
  if (fs::path home = EnvPath("HOME"); !home.empty()) return home;
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  // A missing entry also returns 0, with |found| null, so both are tested. pw_dir points into
  // |buffer|, hence the copy into a path before returning.
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir) {
    return fs::path(found->pw_dir);
  }
  return fs::path("/");
}

fs::path TempArea() {
  fs::path tmp = EnvPath("TMPDIR");
  return tmp.empty() ? fs::path("/tmp") : tmp;
}

// Checks without following links: a folder of ours, not writable by others.
bool IsOwnPrivateFolder(const fs::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
    errno = EACCES;
    return false;
  }
  // Any group or other bit disqualifies: 0750 & 077 leaves 050, so read access alone is refused
  // too.
  return (info.st_mode & 077) == 0;
}

}  // namespace

fs::path TestRootOverride() {
  const char* value = std::getenv("TAMBER_ROOT");
  if (!value || !*value) return {};
  // Unlike EnvPath, a relative value is accepted and resolved against the current folder.
  return fs::absolute(fs::path(value));
}

fs::path StateRoot() {
  if (fs::path root = TestRootOverride(); !root.empty()) return root;
  fs::path state = EnvPath("XDG_STATE_HOME");
  if (state.empty()) state = HomeFolder() / ".local" / "state";
  return state / "tamber";
}

bool EnsurePrivateFolder(const fs::path& folder) {
  std::error_code ec;
  // The error is ignored because mkdir below fails anyway when the parent is missing.
  if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
    errno = EACCES;
    return false;
  }
  // The mask includes the setgid and sticky bits, so 02700 is also reset to 0700.
  if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return false;
  return true;
}

fs::path PrivateTempFolder() {
  fs::path folder = TestRootOverride();
  folder = folder.empty() ? TempArea() / ("tamber-" + std::to_string(geteuid())) : folder / "tmp";
  return EnsurePrivateFolder(folder) ? folder : fs::path();
}

fs::path RuntimeFolder() {
  if (fs::path root = TestRootOverride(); !root.empty()) {
    fs::path folder = root / "run";
    return EnsurePrivateFolder(folder) ? folder : fs::path();
  }
  if (fs::path runtime = EnvPath("XDG_RUNTIME_DIR");
      !runtime.empty() && IsOwnPrivateFolder(runtime)) {
    fs::path folder = runtime / "tamber";
    if (EnsurePrivateFolder(folder)) return folder;
  }
  fs::path folder = TempArea() / ("tamber-run-" + std::to_string(geteuid()));
  return EnsurePrivateFolder(folder) ? folder : fs::path();
}

}  // namespace platform

// The drive list over the kernel's mount table.
#include "Platform/Win32/Drives.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"

namespace fs = std::filesystem;

namespace {

std::mutex g_mountInfoFileMutex;  // guards g_mountInfoFile
// An empty path here means the live table of the running process is read.
fs::path g_mountInfoFile;

// mountinfo escapes blanks and a few other bytes as \ooo.
std::string Unescape(std::string_view text) {
  // A backslash counts as an escape only with three octal digits after it: "\040" gives 0*64 + 4*8
  // + 0 = 32, a blank. Anything shorter or non-octal is copied as it stands.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() &&
        std::all_of(text.begin() + i + 1, text.begin() + i + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                               (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The added "/" makes the match stop at a whole name: "/media/usb" lies under "/media", "/media2"
// does not. The folder itself counts as under.
bool IsUnder(const fs::path& path, std::string_view folder) {
  std::string text = path.string();
  return text == folder || text.rfind(std::string(folder) + "/", 0) == 0;
}

// Copies the path under the mutex and reads the file after releasing it. A file that cannot be
// opened gives empty text, which the callers see as a computer without drives.
std::string ReadMountInfo() {
  fs::path file;
  {
    std::lock_guard lock(g_mountInfoFileMutex);
    file = g_mountInfoFile;
  }
  std::ifstream in(file.empty() ? fs::path("/proc/self/mountinfo") : file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::u16string RootText(const fs::path& root) {
  std::u16string text = platform::FromFsPath(root).str();
  if (text.empty() || text.back() != u'/') text += u'/';
  return text;
}

}  // namespace

namespace platform {

// The first matching rule wins, so the order matters: an iso9660 disc under /media is a CD-ROM, an
// nfs share there is remote, and only what is left there counts as removable.
UINT DriveKindOf(std::string_view fileSystem, std::string_view source, const fs::path& mountPoint) {
  static constexpr std::string_view kPseudo[] = {
      "proc",       "sysfs",      "cgroup",    "cgroup2",     "devpts", "mqueue",
      "securityfs", "debugfs",    "tracefs",   "pstore",      "bpf",    "configfs",
      "fusectl",    "hugetlbfs",  "autofs",    "binfmt_misc", "nsfs",   "devtmpfs",
      "efivarfs",   "rpc_pipefs", "selinuxfs", "fuse.portal"};
  static constexpr std::string_view kRemote[] = {
      "nfs", "nfs4", "cifs",      "smb3",  "smbfs",      "9p",
      "afs", "ceph", "glusterfs", "davfs", "fuse.sshfs", "fuse.gvfsd-fuse"};
  auto in = [&](auto& list) {
    return std::find(std::begin(list), std::end(list), fileSystem) != std::end(list);
  };
  if (in(kPseudo)) return DRIVE_UNKNOWN;
  if (fileSystem == "iso9660" || fileSystem == "udf") return DRIVE_CDROM;
  if (in(kRemote)) return DRIVE_REMOTE;
  if (fileSystem == "tmpfs" || fileSystem == "ramfs") return DRIVE_RAMDISK;
  if (IsUnder(mountPoint, "/media") || IsUnder(mountPoint, "/run/media")) return DRIVE_REMOVABLE;
  if (source.rfind("/dev/", 0) == 0 || fileSystem == "overlay" || fileSystem == "zfs" ||
      fileSystem == "btrfs") {
    return DRIVE_FIXED;
  }
  return DRIVE_UNKNOWN;
}

// For "36 25 8:1 / /mnt/usb rw shared:1 - ext4 /dev/sdb1 rw" the fifth field gives the root
// /mnt/usb, and the two after the "-" give ext4 and /dev/sdb1, hence DRIVE_FIXED. Lines that lack
// these fields are skipped.
std::vector<MountedDrive> DrivesFromMountInfo(std::string_view mountInfo) {
  std::vector<MountedDrive> drives;
  std::istringstream lines{std::string(mountInfo)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint;
    if (!(fields >> id >> parent >> device >> root >> mountPoint)) continue;
    std::string field;
    // The number of optional fields varies from line to line, so only the lone "-" tells where the
    // file-system type begins.
    while (fields >> field && field != "-") {
    }
    std::string fileSystem, source;
    if (field != "-" || !(fields >> fileSystem >> source)) continue;
    fs::path point(Unescape(mountPoint));
    UINT kind = DriveKindOf(fileSystem, Unescape(source), point);
    if (kind == DRIVE_UNKNOWN) continue;
    std::erase_if(drives, [&](const MountedDrive& drive) { return drive.root == point; });
    drives.push_back({point, fileSystem, kind});
  }
  return drives;
}

// Compares whole path components, so /mnt/a does not hold /mnt/ab, and keeps the root with the
// most components: for /home/u/x, /home (2) beats / (1). ".." is resolved in the text alone,
// without following symbolic links.
std::optional<fs::path> MountRootOf(const fs::path& path) {
  if (!path.is_absolute()) return std::nullopt;
  fs::path normal = path.lexically_normal();
  std::optional<fs::path> best;
  for (const MountedDrive& drive : DrivesFromMountInfo(ReadMountInfo())) {
    auto [end, ignored] =
        std::mismatch(drive.root.begin(), drive.root.end(), normal.begin(), normal.end());
    // A root that ends in "/" has an empty last component, which may stay unmatched.
    if (end != drive.root.end() && !end->empty()) continue;
    if (!best || std::distance(drive.root.begin(), drive.root.end()) >
                     std::distance(best->begin(), best->end())) {
      best = drive.root;
    }
  }
  return best;
}

void SetMountInfoFile(const fs::path& file) {
  std::lock_guard lock(g_mountInfoFileMutex);
  g_mountInfoFile = file;
}

}  // namespace platform

// With roots "/" and "/home/" the list is 2 + 7 = 9 characters including their zeros, so 10 must
// fit: a smaller or null buffer returns 10 and is left untouched, success returns 9.
DWORD GetLogicalDriveStringsW(DWORD bufferLength, LPWSTR buffer) {
  std::u16string list;
  for (const platform::MountedDrive& drive : platform::DrivesFromMountInfo(ReadMountInfo())) {
    list += RootText(drive.root);
    list += u'\0';
  }
  if (buffer == nullptr || list.size() + 1 > bufferLength) {
    return static_cast<DWORD>(list.size() + 1);
  }
  std::copy(list.begin(), list.end(), buffer);
  buffer[list.size()] = 0;
  return static_cast<DWORD>(list.size());
}

UINT GetDriveTypeW(LPCWSTR root) {
  if (root == nullptr) return DRIVE_NO_ROOT_DIR;
  fs::path wanted = platform::ToFsPath(root).lexically_normal();
  for (const platform::MountedDrive& drive : platform::DrivesFromMountInfo(ReadMountInfo())) {
    // Normalising keeps a trailing "/", so the root is tried both with and without one: "/home"
    // and "/home/" find the same drive.
    if (drive.root.lexically_normal() == wanted || (drive.root / "").lexically_normal() == wanted) {
      return drive.kind;
    }
  }
  return DRIVE_NO_ROOT_DIR;
}

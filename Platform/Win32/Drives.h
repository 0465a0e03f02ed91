// Stands in for the Windows drive list (GetLogicalDriveStringsW, GetDriveTypeW). Drives are the
// mounted file systems of /proc/self/mountinfo; a drive's root is its mount point with a trailing
// '/'. Kinds by file-system type:
//   iso9660, udf                                   -> DRIVE_CDROM
//   anything mounted under /media or /run/media    -> DRIVE_REMOVABLE (where desktops mount
//                                                     plugged-in media)
//   nfs, nfs4, cifs, smb3, smbfs, 9p, afs, ceph, glusterfs, davfs, sshfs and gvfs over FUSE
//                                                  -> DRIVE_REMOTE
//   tmpfs, ramfs                                   -> DRIVE_RAMDISK
//   other file systems on a device, overlay, zfs, btrfs -> DRIVE_FIXED
//   kernel pseudo file systems (proc, sysfs, cgroup ...) are no drives and are not listed.
// Not provided: drive letters, volume labels and serial numbers, tape drives.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Win32/WinTypes.h"

inline constexpr UINT DRIVE_UNKNOWN = 0;
inline constexpr UINT DRIVE_NO_ROOT_DIR = 1;
inline constexpr UINT DRIVE_REMOVABLE = 2;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;
inline constexpr UINT DRIVE_CDROM = 5;
inline constexpr UINT DRIVE_RAMDISK = 6;

// The roots as a sequence of zero-terminated texts ending with an empty one; returns the length
// without the final terminator, or the size needed (with it) when |bufferLength| is too small.
DWORD GetLogicalDriveStringsW(DWORD bufferLength, LPWSTR buffer);
// The kind of the drive whose root is |root|; DRIVE_NO_ROOT_DIR when |root| is no mount point.
UINT GetDriveTypeW(LPCWSTR root);

namespace platform {

struct MountedDrive {
  std::filesystem::path root;  // the mount point
  std::string fileSystem;
  UINT kind = DRIVE_UNKNOWN;
};

// The drives of a mount table in the /proc/<pid>/mountinfo layout, in its order (a mount point
// mounted over keeps only its last entry).
std::vector<MountedDrive> DrivesFromMountInfo(std::string_view mountInfo);
// The kind of a file system mounted at |mountPoint|, or DRIVE_UNKNOWN for a pseudo file system.
UINT DriveKindOf(std::string_view fileSystem, std::string_view source,
                 const std::filesystem::path& mountPoint);
// The mount point that holds |path| (absolute), or nullopt.
std::optional<std::filesystem::path> MountRootOf(const std::filesystem::path& path);
// Reads the mount table from |file| instead of /proc/self/mountinfo (an empty path restores it);
// tests use it to show a computer with a given set of drives.
void SetMountInfoFile(const std::filesystem::path& file);

}  // namespace platform

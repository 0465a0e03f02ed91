// Drive lists over the platform's drive calls.
#include "Global_DLL/BWGlobalMFC/CBWDrivesInfo.h"

#include <vector>

#include "Platform/Win32/Drives.h"
#include "Platform/Win32/FilePath.h"

int CBWDrivesInfo::EnumDrives() {
  m_arrCDROMDrives.RemoveAll();
  m_arrRemovableDrives.RemoveAll();
  m_arrFixedDrives.RemoveAll();
  DWORD needed = GetLogicalDriveStringsW(0, nullptr);
  std::vector<char16_t> buffer(needed + 1, 0);
  if (GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data()) == 0) return 1;
  for (const char16_t* root = buffer.data(); *root != 0; root += CString(root).GetLength() + 1) {
    switch (GetDriveTypeW(root)) {
      case DRIVE_CDROM:
        m_arrCDROMDrives.Add(root);
        break;
      case DRIVE_REMOVABLE:
        m_arrRemovableDrives.Add(root);
        break;
      case DRIVE_FIXED:
        m_arrFixedDrives.Add(root);
        break;
      default:
        break;
    }
  }
  return 1;
}

UINT CBWDrivesInfo::GetDriveTypeEx(const CString& path) {
  // A relative path has no root (ToFsPath keeps it relative, a drive prefix such as "C:" aside).
  auto root = platform::MountRootOf(platform::ToFsPath(path.str()));
  return root ? GetDriveTypeW(platform::FromFsPath(*root)) : 0;
}

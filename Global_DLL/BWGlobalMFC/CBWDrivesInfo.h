// The computer's drives by kind (the platform's drive list: mounted file systems, see
// Platform/Win32/Drives.h for how file-system types map to kinds), and the kind of the drive that
// holds a path.
#pragma once

#include "Platform/AFX/CStringArray.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CBWDrivesInfo {
 public:
  CBWDrivesInfo() = default;
  virtual ~CBWDrivesInfo() = default;

  int Initialize() { return EnumDrives(); }
  // Empties and fills the CD-ROM, removable and fixed arrays; other kinds are not listed. 1.
  int EnumDrives();
  int EnumDrivesEx() { return 1; }
  CStringArray* GetTapeDrivesArray() { return &m_arrTapeDrives; }
  // The kind of the drive that holds |path|; 0 for a path without a root (relative).
  static UINT GetDriveTypeEx(const CString& path);

  CStringArray m_arrCDROMDrives;
  CStringArray m_arrRemovableDrives;
  CStringArray m_arrFixedDrives;
  CStringArray m_arrTapeDrives;  // nothing fills it

 private:
  int EnumTapes() { return 1; }
};

// CMRegistryData: the desktop search program's install paths (machine hive, App Paths key of the
// version-1 product, read only), its per-user values (user key: module paths, Priority,
// RunNumber, WindowPosition) and the main dialog's window placement ("Postion", 44 bytes).
//
// No failure is reported: missing install values fall back to the program's own file; a missing
// user key is created with defaults by Load (only by Load); unreadable user values are rewritten
// with defaults. Save and SaveWindowPlacement write only into an existing user key. Used on the
// user-interface thread only. The tray program keeps the same values under the keys of the
// current product (Keys).
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"
#include "Platform/Win32/WindowPlacement.h"

class CMRegistryData {
 public:
  static constexpr const char16_t* kInstallKey =
      u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TamberArchive_Outlook";
  static constexpr const char16_t* kUserKey = u"SOFTWARE\\Brindlewick\\TamberArchive_Outlook\\Main";
  static constexpr DWORD kPlacementSize = 44;

  // The install key (machine hive) and the user key (current user) the values live in.
  struct Keys {
    const char16_t* install = kInstallKey;
    const char16_t* user = kUserKey;
  };

  CMRegistryData() = default;
  explicit CMRegistryData(Keys keys) : m_keys(keys) {}
  virtual ~CMRegistryData() = default;

  // Module file = the running program's file; module path = its folder.
  void FirstTimeInit();
  // ReadAppPaths, then ReadUserValues; TRUE.
  BOOL Load();
  // Writes the user values when the user key exists.
  void Save();
  void SaveWindowPlacement(const WINDOWPLACEMENT* pPlacement);
  // TRUE when the user key exists and "Postion" held exactly 44 bytes.
  BOOL LoadWindowPlacement(WINDOWPLACEMENT* pPlacement);
  // The install key's "Path" as it stands now; empty when it is missing (no fallback).
  CString ReadInstallPath() const;

  CString m_strModulePath;
  CString m_strModuleFile;
  LONG m_lPriority = 0;
  DWORD m_dwRunNumber = 0;
  LONG m_lWindowPosition = 0;

 private:
  Keys m_keys;

  void ReadAppPaths();
  void ReadUserValues();
  // |bRereading| stops the reset-and-reread from repeating itself.
  void ReadValues(HKEY key, bool bRereading);
  void WriteValues(HKEY key);
  void SetDefaults();
  // The program's own file and folder.
  void UseOwnModule();
};

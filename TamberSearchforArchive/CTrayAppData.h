// The tray program's own form of the dialog programs' application data: the install folder, the
// paths of installed files and the presence of the installed application configuration.
#pragma once

#include "Platform/Win32/CString.h"

class CTrayAppData {
 public:
  // The install folder: the registry's install path, or when that is missing the folder of this
  // program's own file; empty when neither is known.
  static CString GetInstallFolder();
  // The path of |pszFileName| in the install folder; empty when the folder is unknown, so that a
  // caller never reaches a file at the root of the file system.
  static CString MAKEFILE(const char16_t* pszFileName);
  // 1 when the installed application configuration ("Config_Search.xml" in its encrypted form)
  // is there; 0 otherwise (logged).
  static int LoadAppConfigFile();
};

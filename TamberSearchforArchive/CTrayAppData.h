// The tray program's install folder as its start-up finds it (the configuration itself is read
// through CTDGlobalData).
#pragma once

#include "Platform/Win32/CString.h"

class CTrayAppData {
 public:
  // The install folder: the registry's install path, or when that is missing the folder of this
  // program's own file; empty when neither is known.
  static CString GetInstallFolder();
};

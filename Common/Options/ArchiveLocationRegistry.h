// The per-user registry value "Location" (REG_SZ) under the product's key of HKEY_CURRENT_USER
// ("Software\Brindlewick\Tamber Archive for Outlook 2"), through which other programs find the
// archive folder. Written by both option sets when they save their custom options; read back
// when "cusoptions.xml" is lost, since it then is the one other record of the archive folder.
#pragma once

#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CArchiveLocationRegistry {
 public:
  // Sets "Location" to |location| (with its terminating zero); failures are logged through |log|
  // ("RegCreateKey Failed", "RegSetValueEx Failed", "GetLastError( ) = %d", "<Return> %d").
  // TRUE when the value was written.
  static BOOL Write(const CString& location, LOGGER::CBWFuncLog& log);
  // The value as last written; FALSE, |location| untouched, when there is none (or it is no
  // text).
  static BOOL Read(CString& location);
};

// Security of the archive a run is writing, filled per store by the archiving run: whether the
// archive is secured, its archive key in plain text and the key as stored (encrypted with the
// passcode). Held only in memory; never logged.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

struct SECURITY_OPTIONS {
  BOOL bSecure = FALSE;
  CString strArchiveKey;
  CString strEncryptedArchiveKey;
};

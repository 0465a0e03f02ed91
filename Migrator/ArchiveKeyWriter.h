// The archive key of a new secured archive: made from a new random GUID and stored, encrypted
// with the user's passcode, in the archive's configuration database "conf" together with its
// key-check container (the check text zipped as "internal" under the key), in the form the
// add-in reads and verifies.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CArchiveKeyWriter {
 public:
  // 32 upper-case hexadecimal digits of a new random GUID (no braces, no hyphens); empty when the
  // system's random source fails (logged "CoCreateGuid Failed").
  static CString CreateGUID();
  // A new archive key: CreateGUID less its last digit (31 characters); empty on failure.
  static CString CreateArchiveKey();
  // Creates the data folder and "conf" in it, and adds the key row (encrypted key, key-check
  // container): 1, the configuration database's failure code, or 0 when the container could
  // not be built or the key is empty (an empty key must never stand for a secured archive).
  static int SetEncryptedEncryptionKey(const CString& strDataFolder, const CString& strArchiveKey,
                                       const CString& strEncryptedKey);
};

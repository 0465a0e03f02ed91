// The archive key's row in the configuration database "conf": the key encrypted with the user's
// passcode, and the key-check container (a known text zipped as "internal" under the key) by
// which CConfigSQL::VerifyEncryptionKey tells a right passcode from a wrong one. The add-in and
// the converter write the row in this one form.
#pragma once

#include <string>

#include "Platform/Win32/CString.h"

// The key-check container for |strArchiveKey|, built in memory (the check text never reaches a
// file). False, logged, when the ZIP engine fails.
bool BuildKeyCheckContainer(const CString& strArchiveKey, std::string& container);

// Creates |strDataFolder| and "conf" in it when missing and adds the key row: 1, the
// configuration database's failure code, or 0 when a key is empty or the container could not be
// built (an empty key must never stand for a secured archive).
int StoreArchiveKeyRow(const CString& strDataFolder, const CString& strArchiveKey,
                       const CString& strEncryptedKey);

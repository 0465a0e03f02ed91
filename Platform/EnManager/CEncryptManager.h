// Stands in for the maker's configuration-file decryption library (BWEnManager): CEncryptManager
// decrypts a whole encrypted file into memory. The files are those of the encryption library
// (the 64-byte "TENC" header, then the body in chunks), so the installation produces them with
// the library's own file encryption. Only type 32 (the library's strength of 32 bytes) is known.
//
// The decrypted bytes never touch the disk: they land in the caller's buffer, cut to the
// plaintext size that the header records. The password is wiped when the object goes. Not
// thread-safe: one object per caller.
#pragma once

#include <string>
#include <vector>

#include "Platform/Win32/WinTypes.h"

class CEncryptManager {
 public:
  static constexpr int kEncryptionType32 = 32;
  // Results of DecryptFileW (0 is success), as the encryption library's file services give them.
  static constexpr int kNotEnabled = 87;
  static constexpr int kNotEncrypted = 13;
  static constexpr int kWrongPassword = 86;

  CEncryptManager() = default;
  ~CEncryptManager();
  CEncryptManager(const CEncryptManager&) = delete;
  CEncryptManager& operator=(const CEncryptManager&) = delete;

  // Chooses the encryption type and its password for the following decryptions; FALSE for a
  // type other than 32 or a password the type cannot take whole (more than 32 UTF-8 bytes).
  BOOL EnablerEncryptionType(int nType, const char16_t* pszPassword);
  // Decrypts the file at |pszPath| into |data| (replaced): 0 on success; kNotEnabled before a
  // successful EnablerEncryptionType; kNotEncrypted for a file without a valid header or with a
  // body of the wrong length; kWrongPassword; else the platform's error of a failed open or read.
  // |data| is empty on every failure.
  int DecryptFileW(const char16_t* pszPath, std::vector<BYTE>& data);

 private:
  std::u16string m_strPassword;
  bool m_bEnabled = false;
};

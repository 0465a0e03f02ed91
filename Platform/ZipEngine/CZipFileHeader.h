// Stands in for the maker's ZIP engine entry description CZipFileHeader: what the central
// directory says of one entry (name, sizes, methods). A snapshot: it does not change the archive
// and is not updated by later changes. No extra fields, comments or attributes.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

using CZipString = CString;

class CZipFileHeader {
 public:
  CZipFileHeader() = default;
  CZipFileHeader(CZipString name, ULONGLONG uncomprSize, ULONGLONG comprSize, WORD method,
                 int encryptionMethod, DWORD crc);

  // The entry's name as stored (UTF-8 in the archive, UTF-16 here). The flag is the interface's
  // cache switch and has no effect: the name is decoded once.
  CZipString GetFileName(bool bClearCache = true) const;
  ULONGLONG GetUncomprSize() const { return m_uUncomprSize; }
  ULONGLONG GetComprSize() const { return m_uComprSize; }
  // ZIP compression method: 0 stored, 8 deflated.
  WORD GetCompressionMethod() const { return m_uMethod; }
  // The CZipArchive encryption method number; CZipArchive::encNone when not encrypted.
  int GetEncryptionMethod() const { return m_iEncryptionMethod; }
  bool IsEncrypted() const;
  bool IsDirectory() const;
  DWORD GetCrc() const { return m_uCrc32; }

 private:
  CZipString m_strFileName;
  ULONGLONG m_uUncomprSize = 0;
  ULONGLONG m_uComprSize = 0;
  WORD m_uMethod = 0;
  int m_iEncryptionMethod = 0xFF;
  DWORD m_uCrc32 = 0;
};

// Stands in for the maker's ZIP engine exception CZipException: the one error type every
// CZipArchive call throws, carrying a cause number in m_iCause. 112 (badPassword) is the cause
// the system tests for: a wrong password, or none, for an encrypted entry. The other causes are
// ours; callers treat them all as general failures. Does not stand in for MFC's CException
// (no ReportError, no Delete): it is an ordinary C++ exception.
#pragma once

#include <exception>
#include <string>

#include "Platform/Win32/CString.h"

class CZipException : public std::exception {
 public:
  enum : int {
    noError = 0,
    genericError = 100,  // misuse: no archive open, an operation the archive's mode forbids
    badZipFile = 101,    // not a ZIP archive, or its structure is damaged
    badCrc = 102,        // an entry's data does not match its checksum, or does not inflate
    notSupported = 103,  // a compression or encryption method this engine cannot handle
    fileError = 104,     // a file could not be read, written or replaced
    noEntry = 105,       // no entry with the index asked for
    badPassword = 112,   // wrong or missing password for an encrypted entry
  };

  explicit CZipException(int iCause = genericError, const char16_t* lpszZipName = nullptr,
                         std::string detail = {});

  const char* what() const noexcept override { return m_what.c_str(); }

  int m_iCause;
  CString m_szFileName;  // the archive's path, when it has one

 private:
  std::string m_what;
};

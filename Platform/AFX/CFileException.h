// Stands in for MFC's CFileException: the cause of a failed file call, its Windows error number
// and the file's name. Thrown as a pointer, as MFC does; the catcher calls Delete().
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CFileException {
 public:
  enum {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };

  explicit CFileException(int cause = none, LONG osError = -1, LPCWSTR fileName = nullptr)
      : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}
  virtual ~CFileException() = default;

  // The cause that MFC gives a Windows error number.
  static int OsErrorToException(LONG osError);
  // Throws a new CFileException for |osError| (nothing when it is 0).
  [[noreturn]] static void ThrowOsError(LONG osError, LPCWSTR fileName = nullptr);

  // The error's text with the file's name, as much as fits in |maxChars| (with the terminator).
  BOOL GetErrorMessage(LPWSTR text, UINT maxChars, UINT* helpContext = nullptr) const;
  void Delete() { delete this; }

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

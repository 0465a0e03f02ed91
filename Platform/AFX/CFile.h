// Stands in for MFC's CFile: a file opened by name with MFC's mode flags, read and written
// unbuffered, closed by Close or the destructor. Failures of Read, Write, Seek and the static
// Rename/Remove throw a CFileException* (the catcher calls Delete()); Open reports failure by its
// result and the optional exception object. New files get mode 0666 less the umask. Share flags
// are accepted and not enforced.
#pragma once

#include "Platform/AFX/CFileException.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

  CFile() = default;
  // Opens or throws.
  CFile(LPCWSTR fileName, UINT openFlags);
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  virtual BOOL Open(LPCWSTR fileName, UINT openFlags, CFileException* error = nullptr);
  // Closes; a failing close throws.
  virtual void Close();
  // Closes and ignores errors.
  virtual void Abort();
  // Bytes read (0 at the end).
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  virtual ULONGLONG GetPosition() const;
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  ULONGLONG GetLength() const;
  // Makes the written bytes durable (fsync).
  virtual void Flush();

  bool IsOpen() const { return m_fd >= 0; }
  CString GetFilePath() const { return m_strFileName; }

  static void Rename(LPCWSTR oldName, LPCWSTR newName);
  static void Remove(LPCWSTR fileName);

 protected:
  [[noreturn]] void ThrowLastErrno(int err) const;

  int m_fd = -1;
  UINT m_nOpenFlagsGiven = 0;
  CString m_strFileName;
};

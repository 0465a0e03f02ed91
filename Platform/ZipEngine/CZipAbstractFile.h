// Stands in for the maker's ZIP engine file interface CZipAbstractFile: the byte-stream
// operations an archive can be opened on. Only CZipMemFile implements it here; archives on disk
// are opened by path. No file-handle form, no sharing modes.
#pragma once

#include "Platform/Win32/WinTypes.h"

using ZIP_FILE_SIZE = LONGLONG;
using ZIP_FILE_USIZE = ULONGLONG;

class CZipAbstractFile {
 public:
  enum { begin = 0, current = 1, end = 2 };  // Seek origins

  virtual ~CZipAbstractFile() = default;

  // Copies up to nCount bytes from the position on; returns how many were copied.
  virtual UINT Read(void* lpBuf, UINT nCount) = 0;
  // Writes nCount bytes at the position, growing the file; throws CZipException when it cannot.
  virtual void Write(const void* lpBuf, UINT nCount) = 0;
  // Moves the position; a position before the start throws CZipException.
  virtual ZIP_FILE_USIZE Seek(ZIP_FILE_SIZE lOff, int nFrom) = 0;
  virtual ZIP_FILE_USIZE GetLength() const = 0;
  virtual void SetLength(ZIP_FILE_USIZE nNewLen) = 0;
  virtual ZIP_FILE_USIZE GetPosition() const = 0;
  virtual void Close() = 0;
  virtual bool IsClosed() const = 0;
  virtual void Flush() {}

  void SeekToBegin() { Seek(0, begin); }
  ZIP_FILE_USIZE SeekToEnd() { return Seek(0, end); }
};

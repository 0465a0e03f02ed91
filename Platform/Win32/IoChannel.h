// A kernel object that ReadFile, WriteFile and FlushFileBuffers serve by its own rules instead of
// a file's (pipe ends, see NamedPipes.h). Each call sets the last error itself on failure.
#pragma once

#include "Platform/Win32/HandleTable.h"

namespace platform {

class IoChannel : public KernelObject {
 public:
  virtual BOOL Read(void* buffer, DWORD toRead, DWORD* read) = 0;
  virtual BOOL Write(const void* buffer, DWORD toWrite, DWORD* written) = 0;
  virtual BOOL Flush() = 0;
};

}  // namespace platform

// A temporary file with a name prefix ("GET", ...) created exclusively in the per-user private
// temporary folder, and removed when the object goes, on every path.
#pragma once

#include <filesystem>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

namespace storage {

class TempFile {
 public:
  explicit TempFile(const char16_t* prefix);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool IsCreated() const { return !m_path.empty(); }
  // Writes the whole buffer, replacing the content; false on failure (LastError tells why).
  bool Write(const BYTE* data, int length);
  CString Path() const;
  int LastError() const { return m_lastError; }

 private:
  std::filesystem::path m_path;
  int m_lastError = 0;
};

}  // namespace storage

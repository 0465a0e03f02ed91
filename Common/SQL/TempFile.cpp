/*
 * Creates a randomly named file, lets its owner replace the content, and deletes it on
 * destruction. An empty m_path is the sign of a failed creation: the constructor sets the path
 * only on success, and the destructor removes nothing without it.
 */
#include "Common/SQL/TempFile.h"

#include <cerrno>
#include <cstdio>
#include <random>

#include "Common/Utility/CUtility.h"
#include "Platform/Win32/FilePath.h"

namespace storage {

TempFile::TempFile(const char16_t* prefix) {
  const CString folder = CUtility::GetTempFolder();
  if (folder.IsEmpty()) return;
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 16; ++attempt) {
    CString name;
    name.Format(u"%s%s%04X.tmp", folder, prefix, static_cast<unsigned>(random() & 0xFFFF));
    const std::filesystem::path path = platform::ToFsPath(name.str());
    // "x": created anew, never an existing file or a link planted there.
    if (std::FILE* file = std::fopen(path.c_str(), "wbx")) {
      std::fclose(file);
      m_path = path;
      return;
    }
    m_lastError = errno;
    // Only a name already taken earns another of the 16 tries; a denied or missing folder would
    // fail under the next name too.
    if (errno != EEXIST) return;
  }
}

TempFile::~TempFile() {
  if (!m_path.empty()) {
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
  }
}

bool TempFile::Write(const BYTE* data, int length) {
  std::FILE* file = std::fopen(m_path.c_str(), "wb");
  if (!file) {
    m_lastError = errno;
    return false;
  }
  const size_t count = length > 0 ? static_cast<size_t>(length) : 0;
  bool ok = count == 0 || std::fwrite(data, 1, count, file) == count;
  // Buffered bytes may reach the disk only at the close, so a full disk can first show here.
  if (std::fclose(file) != 0) ok = false;
  if (!ok) m_lastError = errno;
  return ok;
}

CString TempFile::Path() const { return platform::FromFsPath(m_path); }

}  // namespace storage

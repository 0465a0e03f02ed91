// Small file helpers for the helper library's tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Platform/Win32/CString.h"

namespace bwtest {

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  // Creates the missing folders first, because opening the stream would not.
  std::filesystem::create_directories(path.parent_path());
  // Binary mode keeps the bytes unchanged, and the temporary stream closes the file when the
  // statement ends.
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline CString Text(const std::filesystem::path& path) { return CString::FromUtf8(path.string()); }

}  // namespace bwtest

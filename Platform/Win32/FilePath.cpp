/*
 * Translates between Windows-style UTF-16 paths and UTF-8 file-system paths by text alone, without
 * looking at the disk; DisplayPath runs a path through both directions.
 */
#include "Platform/Win32/FilePath.h"

#include "Platform/Win32/TextConversion.h"

namespace platform {

namespace {

bool IsDriveLetter(char16_t ch) { return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z'); }

}  // namespace

std::filesystem::path ToFsPath(std::u16string_view windowsPath) {
  if (windowsPath.size() >= 2 && IsDriveLetter(windowsPath[0]) && windowsPath[1] == u':') {
    windowsPath.remove_prefix(2);
  }
  std::u16string text(windowsPath);
  for (auto& ch : text) {
    if (ch == u'\\') ch = u'/';
  }
  // A path ends at its first zero, as every Windows path does.
  if (auto zero = text.find(u'\0'); zero != std::u16string::npos) text.resize(zero);
  // Handing the bytes over as char8_t tells std::filesystem::path that they are UTF-8.
  std::string utf8 = Utf16ToUtf8(text);
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

CString FromFsPath(const std::filesystem::path& path) {
  const std::string& native = path.native();
  return CString(Utf8ToUtf16(native));
}

CString DisplayPath(std::u16string_view windowsPath) { return FromFsPath(ToFsPath(windowsPath)); }

}  // namespace platform

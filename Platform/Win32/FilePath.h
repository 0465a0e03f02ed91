// Stands in for Windows path handling where the system's paths meet the Linux file system. The
// system builds paths with '\' (and sometimes '/'); both separate folders here. A drive prefix
// ("C:" or "C:\") has no meaning on Linux and is dropped, so "C:\data\x" becomes "/data/x" and
// "C:x" becomes "x". UNC names ("\\server\share") are not network paths here; they become
// "//server/share", which Linux treats as "/server/share". Text is UTF-8 on the file system.
#pragma once

#include <filesystem>
#include <string_view>

#include "Platform/Win32/CString.h"

namespace platform {

// The file-system path of a Windows-style path: '\' becomes '/', a drive prefix is dropped.
std::filesystem::path ToFsPath(std::u16string_view windowsPath);

// The UTF-16 text of a file-system path, with its '/' separators kept (ToFsPath maps it back
// unchanged). A name that is not valid UTF-8 gets U+FFFD in place of each bad byte sequence.
CString FromFsPath(const std::filesystem::path& path);

// A path as people using this platform read it, for texts shown to them (message boxes, console
// lines): the place the file layer reaches for |windowsPath|, with '/' separators only, so that
// a path the system built with '\\' never shows as "/home/u/Archive\\Data\\1".
CString DisplayPath(std::u16string_view windowsPath);

}  // namespace platform

/*
 * Turns CSIDL numbers into folders and hands paths to callers as UTF-16 text in their own buffers.
 * SHGetSpecialFolderPathW goes through SHGetFolderPathW, which asks SpecialFolderPath for the
 * location, creates the folder on request and copies the text out. GetTempPathW takes its folder
 * from PrivateTempFolder instead and reports failure through the last error, not an HRESULT.
 */
#include "Platform/Win32/KnownFolders.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/PrivateFolders.h"
#include "Platform/Win32/WinError.h"

namespace fs = std::filesystem;

namespace {
// Their values as in Platform/Com/HResult.h; that layer sits above this one.
constexpr HRESULT kOk = 0;
constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT kInvalidArg = static_cast<HRESULT>(0x80070057u);
// Error 5 becomes 0x80070005, which is negative as an HRESULT and so reads as a failure.
constexpr HRESULT FromWin32(DWORD error) {
  return error == 0 ? 0 : static_cast<HRESULT>((error & 0xFFFF) | 0x80070000u);
}
}  // namespace

namespace platform {

namespace {

// A variable that is unset, empty or relative is ignored. Without an absolute HOME the fallback
// hangs off the root, e.g. "/.config".
fs::path XdgFolder(const char* variable, const fs::path& fallbackUnderHome) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return fs::path(value);
  const char* home = std::getenv("HOME");
  return fs::path(home && home[0] == '/' ? home : "/") / fallbackUnderHome;
}

// The capacity counts the terminator, so 260 takes at most 259 characters. Text that is too long
// leaves the buffer untouched.
bool CopyOut(const CString& text, LPWSTR buffer, std::size_t capacity) {
  if (static_cast<std::size_t>(text.GetLength()) >= capacity) return false;
  std::copy(text.str().begin(), text.str().end(), buffer);
  buffer[text.GetLength()] = u'\0';
  return true;
}

}  // namespace

std::optional<fs::path> SpecialFolderPath(int csidl) {
  // 0x801A and 0x001A must reach the same case.
  csidl &= ~CSIDL_FLAG_CREATE;
  fs::path root = TestRootOverride();
  switch (csidl) {
    case CSIDL_APPDATA:
      return root.empty() ? XdgFolder("XDG_CONFIG_HOME", ".config") : root / "AppData" / "Roaming";
    case CSIDL_LOCAL_APPDATA:
      return root.empty() ? XdgFolder("XDG_DATA_HOME", ".local/share") : root / "AppData" / "Local";
    case CSIDL_PERSONAL:
      return root.empty() ? XdgFolder("XDG_DOCUMENTS_DIR", "Documents") : root / "Documents";
    case CSIDL_WINDOWS:
      return StateRoot() / "Windows";
    case CSIDL_PROGRAM_FILES:
      return StateRoot() / "ProgramFiles";
    default:
      return std::nullopt;
  }
}

}  // namespace platform

HRESULT SHGetFolderPathW(HWND /*owner*/, int folder, HANDLE /*token*/, DWORD /*flags*/,
                         LPWSTR path) {
  if (!path) return kInvalidArg;
  // Callers that ignore the result find an empty string after a later failure.
  path[0] = u'\0';
  auto found = platform::SpecialFolderPath(folder);
  if (!found) return kInvalidArg;
  if (folder & CSIDL_FLAG_CREATE) {
    std::error_code ec;
    // An existing folder is no error here, and missing parents are made too.
    fs::create_directories(*found, ec);
    if (ec) return FromWin32(platform::ErrnoToWinError(ec.value()));
  }
  return platform::CopyOut(platform::FromFsPath(*found), path, MAX_PATH) ? kOk : kFail;
}

BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR path, int folder, BOOL create) {
  return SHGetFolderPathW(owner, folder | (create ? CSIDL_FLAG_CREATE : 0), nullptr,
                          SHGFP_TYPE_CURRENT, path) >= 0
             ? TRUE
             : FALSE;
}

DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
  fs::path folder = platform::PrivateTempFolder();
  if (folder.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  CString text = platform::FromFsPath(folder) + u'/';
  // For a 7-character path a buffer of 7 is too small and the answer is 8; a buffer of 8 yields 7.
  // A result above the buffer length therefore means nothing was written.
  if (!buffer || static_cast<DWORD>(text.GetLength()) >= bufferLength) {
    return static_cast<DWORD>(text.GetLength() + 1);
  }
  platform::CopyOut(text, buffer, bufferLength);
  return static_cast<DWORD>(text.GetLength());
}

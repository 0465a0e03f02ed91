// HTML Help's topic display through the desktop's opener.
#include "Platform/Win32/HtmlHelp.h"

#include <filesystem>
#include <string>

#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/ShellOpen.h"

HWND HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR) {
  if (command != HH_DISPLAY_TOPIC || file == nullptr || *file == 0) return nullptr;
  std::u16string path = file;
  if (size_t topic = path.find(u"::/"); topic != std::u16string::npos) path.resize(topic);
  std::error_code ec;
  std::filesystem::path target = platform::ToFsPath(path);
  if (!std::filesystem::is_regular_file(target, ec)) return nullptr;
  // The opener gets the mapped path: it knows nothing of '\' separators.
  CString opened = platform::FromFsPath(target);
  HINSTANCE result = ShellExecuteW(caller, u"open", opened, nullptr, nullptr, SW_SHOWNORMAL);
  if (reinterpret_cast<INT_PTR>(result) <= 32) return nullptr;
  return caller != nullptr ? caller : reinterpret_cast<HWND>(static_cast<INT_PTR>(1));
}

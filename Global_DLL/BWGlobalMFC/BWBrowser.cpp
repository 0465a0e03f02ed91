// Browser launch, file dialogs and error texts.
#include "Global_DLL/BWGlobalMFC/BWBrowser.h"

#include <algorithm>
#include <vector>

#include "Global_DLL/BWGlobalMFC/BWGlobalMFCApp.h"
#include "Global_DLL/BWGlobalMFC/BWLogLine.h"
#include "Platform/AFX/OpenFileDialog.h"
#include "Platform/Win32/ShellOpen.h"
#include "Platform/Win32/SystemMessages.h"

namespace BWGlobalMFC {

namespace {

// Wraps the Windows shell, the common file dialogs and the system's error messages for callers of
// this DLL. Both browse functions go through RunFileDialog, which builds the dialog structure and
// hands back the chosen path. The functions share no data of their own.
constexpr DWORD kDefaultFlags = 0x80006;  // explorer, hide read-only, overwrite prompt
constexpr DWORD kEnableHook = 0x20;

// Returning 0 leaves each message to the dialog's default handling.
UINT_PTR QuietHook(HWND, UINT, WPARAM, LPARAM) { return 0; }

int RunFileDialog(bool open, HWND owner, HINSTANCE instance, LPCWSTR filter, LPCWSTR extension,
                  DWORD flags, CString& path) {
  // Makes this DLL's module state current until the function returns, so it must come before the
  // dialog work.
  AFX_MANAGE_STATE(BWGlobalMFCModuleState());
  // The dialog takes initial text in this buffer as the proposed file name; zeros mean none. The
  // incoming path is not used.
  std::vector<char16_t> file(520, 0);
  OPENFILENAMEW ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance = instance;
  // The filter is a list of pairs ended by two nulls; the literal's own terminator supplies the
  // second.
  ofn.lpstrFilter = filter != nullptr ? filter : u"*.*\0*.*\0";
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrDefExt = extension;
  if (flags == 0) {
    ofn.Flags = kDefaultFlags;
  } else {
    // Nonzero flags replace the defaults instead of adding to them.
    ofn.Flags = flags | kEnableHook;
    ofn.lpfnHook = &QuietHook;
  }
  BOOL chosen = open ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
  // On cancel or error the caller's path stays unchanged.
  if (chosen) path = file.data();
  return chosen;
}

}  // namespace

void BWLauchIEBrowser(LPCWSTR url, int second, int third) {
  // The two numbers decide only whether a line is logged; the address goes to the shell in either
  // case.
  if (second == 0 && third != 0) {
    WriteLogLine(
        u"BWGlobalFunc: the browser's automation object is not available; "
        u"opening the address with the shell");
  }
  ShellExecuteW(nullptr, u"open", url, nullptr, nullptr, SW_SHOWNORMAL);
}

int BWBrowseForFile(HWND owner, HINSTANCE instance, LPCWSTR filter, CString& path, DWORD flags) {
  return RunFileDialog(true, owner, instance, filter, nullptr, flags, path);
}

int BWBrowseForSaveFile(HWND owner, HINSTANCE instance, LPCWSTR filter, LPCWSTR defaultExtension,
                        CString& path) {
  return RunFileDialog(false, owner, instance, filter, defaultExtension, 0, path);
}

BOOL BWGetErrorMessage(LPWSTR out, DWORD error, DWORD outChars) {
  // A zero outChars must stop here, or outChars - 1 below would wrap around.
  if (out == nullptr || outChars == 0) return FALSE;
  LPWSTR text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT),
      reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) {
    out[0] = 0;
    return FALSE;
  }
  // Leaves room for the null: with outChars 10, a longer message is cut to 9 characters and TRUE
  // is still returned.
  DWORD count = std::min(length, outChars - 1);
  std::copy_n(text, count, out);
  out[count] = 0;
  LocalFree(text);
  return TRUE;
}

}  // namespace BWGlobalMFC

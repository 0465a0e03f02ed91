// Accelerator tables and the translation of key messages into commands.
#include "Platform/Ui/Accelerators.h"

#include "Platform/Ui/Menus.h"
#include "Platform/Win32/HandleTable.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui::detail {

HACCEL NewAcceleratorTable(std::vector<ACCEL> entries) {
  auto table = std::make_shared<AcceleratorTable>();
  table->entries = std::move(entries);
  return HandleTable::Instance().Insert(table);
}

}  // namespace platform::ui::detail

namespace {

using platform::ui::detail::AcceleratorTable;

// Does |entry| stand for the key of |msg|? Alt comes from the message itself (its context bit);
// Shift and Control are not known without a keyboard, so entries that need them never match.
bool Matches(const ACCEL& entry, const MSG& msg) {
  if ((entry.fVirt & (FSHIFT | FCONTROL)) != 0) return false;
  const bool alt = (msg.lParam & KF_ALTDOWN_LPARAM) != 0;
  if (((entry.fVirt & FALT) != 0) != alt) return false;
  if ((entry.fVirt & FVIRTKEY) != 0) {
    return (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == entry.key;
  }
  return (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) && msg.wParam == entry.key;
}

}  // namespace

HACCEL CreateAcceleratorTableW(LPACCEL entries, int count) {
  if (entries == nullptr || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return platform::ui::detail::NewAcceleratorTable(std::vector<ACCEL>(entries, entries + count));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  return platform::HandleTable::Instance().CloseAs<AcceleratorTable>(table) ? TRUE : FALSE;
}

int TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg) {
  auto accelerators = platform::HandleTable::Instance().Get<AcceleratorTable>(table);
  if (!accelerators || msg == nullptr || !IsWindow(hwnd)) return 0;
  for (const ACCEL& entry : accelerators->entries) {
    if (!Matches(entry, *msg)) continue;
    // A disabled window takes no commands (a modal dialog of it is open).
    if (!IsWindowEnabled(hwnd)) return 1;
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
    return 1;
  }
  return 0;
}

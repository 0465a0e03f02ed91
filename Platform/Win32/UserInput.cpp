// The last input time of the process's one user.
#include "Platform/Win32/UserInput.h"

#include <atomic>

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/Time.h"
#include "Platform/Win32/WinError.h"

namespace {
std::atomic<DWORD> g_lastInputTick{0};
}  // namespace

BOOL GetLastInputInfo(PLASTINPUTINFO info) {
  // The caller must fill in cbSize beforehand; any other size is refused and dwTime stays
  // untouched.
  if (info == nullptr || info->cbSize != sizeof(LASTINPUTINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->dwTime = g_lastInputTick.load();
  return TRUE;
}

// Stamped with GetTickCount, so subtracting dwTime from a later GetTickCount gives the idle time.
void platform::NoteUserInput() { g_lastInputTick = GetTickCount(); }

// Stands in for window-manager hooks: SetWindowsHookExW, UnhookWindowsHookEx and CallNextHookEx
// for the CBT hook (WH_CBT), which the window manager calls with HCBT_CREATEWND before a window
// gets its first message, HCBT_DESTROYWND before it is destroyed and HCBT_SETFOCUS before the
// focus moves. A hook set for one thread sees only that thread's windows; thread id 0 means every
// thread of the process. A non-zero answer to HCBT_CREATEWND or HCBT_SETFOCUS stops the step.
// Not provided: other hook kinds, hooks in other processes.
#pragma once

#include "Platform/Win32/WinUser.h"

// Null with ERROR_INVALID_HOOK_FILTER for a kind other than WH_CBT.
HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
// Calls the hook after |hook| in the calling thread's chain; 0 at the end of the chain.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

namespace platform {
// Runs the calling thread's CBT chain from its newest hook; 0 without hooks.
LRESULT CallCbtHooks(int code, WPARAM wParam, LPARAM lParam);
}  // namespace platform

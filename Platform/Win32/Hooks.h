// Stands in for window-manager hooks: SetWindowsHookExW, UnhookWindowsHookEx and CallNextHookEx
// for the CBT hook (WH_CBT), which the window manager calls with HCBT_CREATEWND before a window
// gets its first message, HCBT_DESTROYWND before it is destroyed and HCBT_SETFOCUS before the
// focus moves, and for the message-filter hook (WH_MSGFILTER), which a modal loop calls through
// CallMsgFilterW with each message before the dialog manager sees it. A hook set for one thread
// sees only that thread's windows; thread id 0 means every thread of the process. A non-zero
// answer to HCBT_CREATEWND or HCBT_SETFOCUS stops the step; to a message filter, it consumes the
// message. Not provided: other hook kinds, hooks in other processes.
#pragma once

#include "Platform/Win32/WinUser.h"

// Null with ERROR_INVALID_HOOK_FILTER for a kind other than WH_CBT and WH_MSGFILTER.
HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
// Calls the hook after |hook| in the calling thread's chain of its kind; 0 at the end of it.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
// Offers |msg| to the calling thread's message filters (|code| says whose loop it is, e.g.
// MSGF_DIALOGBOX); TRUE when one consumed it and the loop must not handle it.
BOOL CallMsgFilterW(LPMSG msg, int code);

namespace platform {
// Runs the calling thread's CBT chain from its newest hook; 0 without hooks.
LRESULT CallCbtHooks(int code, WPARAM wParam, LPARAM lParam);
}  // namespace platform

// How the scripted user's click on an icon of the notification area ("trayclick" in an answers
// file) reaches that icon: the notification-area stand-in (Platform/TrayIcon) hands the dialog
// runtime its click handler when it shows an icon, so that the runtime, which plays the steps,
// needs nothing else of it. Any thread.
#pragma once

#include "Platform/Win32/WinUser.h"

// The mouse message that a right click on a notification-area icon sends its owner.
inline constexpr UINT WM_RBUTTONUP = 0x0205;

namespace platform::ui {

// Clicks icon |nID| with |nMouseMessage| (WM_RBUTTONUP or WM_LBUTTONDBLCLK); FALSE when there is
// no such icon.
using TrayClickHandler = BOOL (*)(UINT nID, UINT nMouseMessage);
void SetTrayClickHandler(TrayClickHandler handler);

namespace detail {
// The click through the installed handler; FALSE when no icon was ever shown or there is no such
// icon.
BOOL ClickTrayIcon(UINT nID, UINT nMouseMessage);
}  // namespace detail

}  // namespace platform::ui

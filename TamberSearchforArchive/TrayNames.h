// Names and numbers the tray program shares with its later instances, the add-in and the launcher.
#pragma once

#include "Platform/Win32/WinUser.h"
#include "Common/Utility/ProgramObjectNames.h"

// The instance section (instance counter, first instance's window) and the channel through which
// later instances reach the first one's window.
inline constexpr const char16_t* kInstanceSectionName = u"TamberSearchforArchive";
inline constexpr const char16_t* kFrameWindowName = u"TamberSearchforArchive";

// The registry keys of the current product: the install folder (machine hive) and the user's
// values.
inline constexpr const char16_t* kTrayInstallKey =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Tamber Archive for Outlook 2";
inline constexpr const char16_t* kTrayUserKey =
    u"Software\\Brindlewick\\Tamber Archive for Outlook 2\\Main";

// Start modes: the verb of the command line, also the dwData of a forwarded request.
enum TrayMode : int {
  MODE_STARTUP = 0,
  MODE_SEARCH = 1,
  MODE_TIMELINE = 2,
  MODE_SHUTDOWN = 3,
  MODE_STOPSERVER = 4,
  MODE_STARTSERVER = 5,
};

inline constexpr UINT WM_TRAY_NOTIFY = WM_USER + 100;
inline constexpr UINT WM_DISPATCH_MODE = WM_USER + 101;

// Menu 32001 and its commands; icon 130.
inline constexpr UINT IDR_TRAY_MENU = 32001;
inline constexpr UINT ID_TRAY_SEARCH = 32002;
inline constexpr UINT ID_TRAY_EXIT = 32003;
inline constexpr UINT ID_TRAY_TIMELINE = 32005;
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr int IDI_TRAY_ICON = 130;

// A later instance waits this long for the first one to take its request.
inline constexpr DWORD kForwardTimeoutMs = 10000;

// Stands in for the tray-icon class CTrayNotifyIcon and the notification area it puts its icon
// in. Headless: an icon is a record (owner, identifier, tooltip, callback message, context menu
// and its default item, shown or not) in a per-process list that tests and scripts read. A script
// acts as the user on an icon: a right click (the owner gets the callback message with
// WM_RBUTTONUP; the icon then "shows" its menu, and the entry the script chose is sent to the
// owner as WM_COMMAND) or a double click (WM_LBUTTONDBLCLK; the default entry's command).
// Not provided: balloon tips, animation, icons of other processes, a real notification area.
#pragma once

#include <memory>
#include <vector>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinUser.h"

inline constexpr UINT WM_RBUTTONUP = 0x0205;

// One entry of a context menu; a separator has the command 0.
struct TrayMenuItem {
  UINT nCommand = 0;
  CString strText;
};

class CTrayNotifyIcon {
 public:
  CTrayNotifyIcon() = default;
  // Removes the icon.
  ~CTrayNotifyIcon();
  CTrayNotifyIcon(const CTrayNotifyIcon&) = delete;
  CTrayNotifyIcon& operator=(const CTrayNotifyIcon&) = delete;

  // Puts the icon into the notification area. FALSE when it is already created, the owner is no
  // window, or the area refuses it (see platform::tray::FailNextCreates).
  BOOL Create(HWND hOwner, UINT nID, const char16_t* pszTooltip, HICON hIcon, UINT nCallbackMessage,
              std::vector<TrayMenuItem> menu, BOOL bShow = TRUE);
  // Makes the entry with that command the default (bold, chosen by a double click). FALSE when
  // the menu has no such command.
  BOOL SetDefaultMenuItem(UINT nCommand);
  // The owner hands its callback messages here: for this icon's identifier, WM_RBUTTONUP brings
  // the owner to the foreground and shows the menu (the script's choice goes to the owner as
  // WM_COMMAND, then WM_NULL is posted), WM_LBUTTONDBLCLK sends the default command. Returns 0.
  LRESULT OnTrayNotification(WPARAM wParam, LPARAM lParam);
  void RemoveIcon();

  // What the notification area keeps of one icon (defined in the .cpp).
  struct Record;

 private:
  std::shared_ptr<Record> m_record;
};

namespace platform::tray {

// What the notification area shows of one icon.
struct IconView {
  HWND hOwner = nullptr;
  UINT nID = 0;
  CString strTooltip;
  HICON hIcon = nullptr;  // the picture shown (a bitmap of the graphics stand-in)
  UINT nCallbackMessage = 0;
  std::vector<TrayMenuItem> menu;
  UINT nDefaultCommand = 0;
  bool bShown = false;
  int nMenusShown = 0;  // how often its menu was opened
};

// The icons now in the notification area, in creation order.
std::vector<IconView> Icons();
// The user right-clicks icon |nID| and chooses |nCommand| in its menu (0: closes it unchosen).
// FALSE when there is no such icon. The callback message is sent to the owner; call from any
// thread.
BOOL RightClick(UINT nID, UINT nCommand);
// The user double-clicks icon |nID|. FALSE when there is no such icon.
BOOL DoubleClick(UINT nID);
// The next |nCount| creations fail, as a notification area that is not there yet does.
void FailNextCreates(int nCount);

}  // namespace platform::tray

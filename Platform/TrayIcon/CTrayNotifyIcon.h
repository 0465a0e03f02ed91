// Stands in for the tray-icon class CTrayNotifyIcon and the notification area it puts its icon
// in. Headless: an icon is a record (owner, identifier, tooltip, callback message, context menu
// and its default item, shown or not) in a per-process list that tests and scripts read. The
// context menu is the first pop-up of a menu loaded from a resource library, shown as Windows
// shows it: a right click on the icon (the owner gets the callback message with WM_RBUTTONUP and
// hands it back to OnTrayNotification) brings the owner to the front and opens the menu with
// TrackPopupMenu, where the scripted user's next "menu <command>" step chooses (Menus.h); a
// double click (WM_LBUTTONDBLCLK) sends the default item's command.
// Not provided: balloon tips, animation, icons of other processes, a real notification area.
#pragma once

#include <memory>
#include <vector>

#include "Platform/Ui/TrayClicks.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinUser.h"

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

  // Puts the icon into the notification area with menu |nMenuID| of |hResources| (its first
  // pop-up is the context menu; no menu when the library has none). FALSE when it is already
  // created, the owner is no window, or the area refuses it (see platform::tray::FailNextCreates).
  BOOL Create(HWND hOwner, UINT nID, const char16_t* pszTooltip, HICON hIcon, UINT nCallbackMessage,
              UINT nMenuID, HINSTANCE hResources, BOOL bShow = TRUE);
  // Makes the entry with that command the default (bold, chosen by a double click). FALSE when
  // the menu has no such command.
  BOOL SetDefaultMenuItem(UINT nCommand);
  // The owner hands its callback messages here: for this icon's identifier, WM_RBUTTONUP brings
  // the owner to the foreground, shows the context menu at the cursor (the chosen command goes to
  // the owner as WM_COMMAND) and then posts WM_NULL to the owner; WM_LBUTTONDBLCLK sends the
  // default command. Returns 0.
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
};

// The icons now in the notification area, in creation order.
std::vector<IconView> Icons();
// The user right-clicks icon |nID|: the callback message is posted to the owner, whose menu then
// takes its choice from the script. FALSE when there is no such icon. Any thread.
BOOL RightClick(UINT nID);
// The user double-clicks icon |nID|. FALSE when there is no such icon. Any thread.
BOOL DoubleClick(UINT nID);
// The next |nCount| creations fail, as a notification area that is not there yet does.
void FailNextCreates(int nCount);

}  // namespace platform::tray

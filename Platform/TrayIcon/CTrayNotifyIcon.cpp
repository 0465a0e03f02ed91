#include "Platform/TrayIcon/CTrayNotifyIcon.h"

#include <algorithm>
#include <mutex>

#include "Platform/Ui/Menus.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"

struct CTrayNotifyIcon::Record {
  platform::tray::IconView view;  // its menu and default item are read from hMenu when viewed
  HMENU hMenu = nullptr;          // the loaded menu, owned; its first pop-up is the context menu
};

namespace {

// The notification area of this process.
struct NotificationArea {
  std::mutex iconsMutex;  // guards every member
  std::vector<std::shared_ptr<CTrayNotifyIcon::Record>> icons;
  int nFailCreates = 0;
};

NotificationArea& Area() {
  static NotificationArea area;
  return area;
}

std::shared_ptr<CTrayNotifyIcon::Record> FindIcon(UINT nID) {
  std::lock_guard lock(Area().iconsMutex);
  for (auto& icon : Area().icons) {
    if (icon->view.nID == nID) return icon;
  }
  return nullptr;
}

HMENU ContextMenu(const CTrayNotifyIcon::Record& record) {
  return record.hMenu != nullptr ? GetSubMenu(record.hMenu, 0) : nullptr;
}

// A click of the user's mouse: the callback message with the mouse message goes to the owner.
BOOL ClickIcon(UINT nID, UINT nMouseMessage) {
  auto icon = FindIcon(nID);
  if (!icon) return FALSE;
  PostMessageW(icon->view.hOwner, icon->view.nCallbackMessage, nID, nMouseMessage);
  return TRUE;
}

// The command of the context menu's default item; 0 when it has none.
UINT DefaultCommand(HMENU hPopup) {
  const UINT nCommand = GetMenuDefaultItem(hPopup, FALSE, 0);
  return nCommand == static_cast<UINT>(-1) ? 0 : nCommand;
}

}  // namespace

CTrayNotifyIcon::~CTrayNotifyIcon() { RemoveIcon(); }

BOOL CTrayNotifyIcon::Create(HWND hOwner, UINT nID, const char16_t* pszTooltip, HICON hIcon,
                             UINT nCallbackMessage, UINT nMenuID, HINSTANCE hResources,
                             BOOL bShow) {
  if (m_record || !IsWindow(hOwner)) return FALSE;
  {
    std::lock_guard lock(Area().iconsMutex);
    if (Area().nFailCreates > 0) {
      --Area().nFailCreates;
      return FALSE;
    }
  }
  auto record = std::make_shared<Record>();
  record->view.hOwner = hOwner;
  record->view.nID = nID;
  record->view.strTooltip = pszTooltip != nullptr ? pszTooltip : u"";
  record->view.hIcon = hIcon;
  record->view.nCallbackMessage = nCallbackMessage;
  record->view.bShown = bShow != FALSE;
  record->hMenu = LoadMenuW(hResources, MAKEINTRESOURCEW(nMenuID));
  // From now on the scripted user's "trayclick" steps reach the icons of this area.
  platform::ui::SetTrayClickHandler(&ClickIcon);
  std::lock_guard lock(Area().iconsMutex);
  Area().icons.push_back(record);
  m_record = record;
  return TRUE;
}

BOOL CTrayNotifyIcon::SetDefaultMenuItem(UINT nCommand) {
  if (!m_record || nCommand == 0) return FALSE;
  HMENU hPopup = ContextMenu(*m_record);
  return hPopup != nullptr ? SetMenuDefaultItem(hPopup, nCommand, FALSE) : FALSE;
}

LRESULT CTrayNotifyIcon::OnTrayNotification(WPARAM wParam, LPARAM lParam) {
  if (!m_record || wParam != m_record->view.nID) return 0;
  HWND hOwner = m_record->view.hOwner;
  HMENU hPopup = ContextMenu(*m_record);
  if (hPopup == nullptr) return 0;
  if (lParam == static_cast<LPARAM>(WM_RBUTTONUP)) {
    POINT cursor{};
    GetCursorPos(&cursor);
    // The owner comes to the front first, or the menu would not close when the user clicks
    // elsewhere; the posted WM_NULL lets it close at once when the owner next gets a message.
    SetForegroundWindow(hOwner);
    TrackPopupMenu(hPopup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, hOwner, nullptr);
    PostMessageW(hOwner, WM_NULL, 0, 0);
  } else if (lParam == static_cast<LPARAM>(WM_LBUTTONDBLCLK)) {
    if (UINT nCommand = DefaultCommand(hPopup)) SendMessageW(hOwner, WM_COMMAND, nCommand, 0);
  }
  return 0;
}

void CTrayNotifyIcon::RemoveIcon() {
  if (!m_record) return;
  std::lock_guard lock(Area().iconsMutex);
  auto& icons = Area().icons;
  icons.erase(std::remove(icons.begin(), icons.end(), m_record), icons.end());
  if (m_record->hMenu != nullptr) DestroyMenu(m_record->hMenu);
  m_record.reset();
}

namespace platform::tray {

std::vector<IconView> Icons() {
  std::lock_guard lock(Area().iconsMutex);
  std::vector<IconView> views;
  for (const auto& icon : Area().icons) {
    IconView view = icon->view;
    HMENU hPopup = ContextMenu(*icon);
    for (const platform::ui::MenuItemView& item : platform::ui::ViewMenu(hPopup)) {
      if (item.level == 0) view.menu.push_back({item.command, CString(item.text.c_str())});
    }
    view.nDefaultCommand = DefaultCommand(hPopup);
    views.push_back(std::move(view));
  }
  return views;
}

BOOL RightClick(UINT nID) { return ClickIcon(nID, WM_RBUTTONUP); }

BOOL DoubleClick(UINT nID) { return ClickIcon(nID, WM_LBUTTONDBLCLK); }

void FailNextCreates(int nCount) {
  std::lock_guard lock(Area().iconsMutex);
  Area().nFailCreates = nCount;
}

}  // namespace platform::tray

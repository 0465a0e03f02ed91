#include "Platform/TrayIcon/CTrayNotifyIcon.h"

#include <algorithm>
#include <mutex>

#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"

struct CTrayNotifyIcon::Record {
  platform::tray::IconView view;
  UINT nPendingChoice = 0;  // the command the script chose for the menu being opened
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

}  // namespace

CTrayNotifyIcon::~CTrayNotifyIcon() { RemoveIcon(); }

BOOL CTrayNotifyIcon::Create(HWND hOwner, UINT nID, const char16_t* pszTooltip, HICON hIcon,
                             UINT nCallbackMessage, std::vector<TrayMenuItem> menu, BOOL bShow) {
  if (m_record || !IsWindow(hOwner)) return FALSE;
  std::lock_guard lock(Area().iconsMutex);
  if (Area().nFailCreates > 0) {
    --Area().nFailCreates;
    return FALSE;
  }
  auto record = std::make_shared<Record>();
  record->view.hOwner = hOwner;
  record->view.nID = nID;
  record->view.strTooltip = pszTooltip != nullptr ? pszTooltip : u"";
  record->view.hIcon = hIcon;
  record->view.nCallbackMessage = nCallbackMessage;
  record->view.menu = std::move(menu);
  record->view.bShown = bShow != FALSE;
  Area().icons.push_back(record);
  m_record = record;
  return TRUE;
}

BOOL CTrayNotifyIcon::SetDefaultMenuItem(UINT nCommand) {
  if (!m_record || nCommand == 0) return FALSE;
  std::lock_guard lock(Area().iconsMutex);
  const auto& menu = m_record->view.menu;
  bool found = std::any_of(menu.begin(), menu.end(), [nCommand](const TrayMenuItem& item) {
    return item.nCommand == nCommand;
  });
  if (found) m_record->view.nDefaultCommand = nCommand;
  return found ? TRUE : FALSE;
}

LRESULT CTrayNotifyIcon::OnTrayNotification(WPARAM wParam, LPARAM lParam) {
  if (!m_record || wParam != m_record->view.nID) return 0;
  HWND hOwner = m_record->view.hOwner;
  UINT nCommand = 0;
  if (lParam == static_cast<LPARAM>(WM_RBUTTONUP)) {
    {
      std::lock_guard lock(Area().iconsMutex);
      ++m_record->view.nMenusShown;
      nCommand = m_record->nPendingChoice;
      m_record->nPendingChoice = 0;
    }
    SetForegroundWindow(hOwner);
    if (nCommand != 0) PostMessageW(hOwner, WM_COMMAND, nCommand, 0);
    PostMessageW(hOwner, WM_NULL, 0, 0);
  } else if (lParam == static_cast<LPARAM>(WM_LBUTTONDBLCLK)) {
    {
      std::lock_guard lock(Area().iconsMutex);
      nCommand = m_record->view.nDefaultCommand;
    }
    if (nCommand != 0) SendMessageW(hOwner, WM_COMMAND, nCommand, 0);
  }
  return 0;
}

void CTrayNotifyIcon::RemoveIcon() {
  if (!m_record) return;
  std::lock_guard lock(Area().iconsMutex);
  auto& icons = Area().icons;
  icons.erase(std::remove(icons.begin(), icons.end(), m_record), icons.end());
  m_record.reset();
}

namespace platform::tray {

std::vector<IconView> Icons() {
  std::lock_guard lock(Area().iconsMutex);
  std::vector<IconView> views;
  for (const auto& icon : Area().icons) views.push_back(icon->view);
  return views;
}

BOOL RightClick(UINT nID, UINT nCommand) {
  auto icon = FindIcon(nID);
  if (!icon) return FALSE;
  {
    std::lock_guard lock(Area().iconsMutex);
    icon->nPendingChoice = nCommand;
  }
  PostMessageW(icon->view.hOwner, icon->view.nCallbackMessage, nID, WM_RBUTTONUP);
  return TRUE;
}

BOOL DoubleClick(UINT nID) {
  auto icon = FindIcon(nID);
  if (!icon) return FALSE;
  PostMessageW(icon->view.hOwner, icon->view.nCallbackMessage, nID, WM_LBUTTONDBLCLK);
  return TRUE;
}

void FailNextCreates(int nCount) {
  std::lock_guard lock(Area().iconsMutex);
  Area().nFailCreates = nCount;
}

}  // namespace platform::tray

// The wait dialog of the database upgrade.
#include "TamberAddIn/WaitDlg.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Win32/Synchronization.h"
#include "Platform/Win32/SystemMetrics.h"
#include "Platform/Win32/Threads.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/ComModule.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Resource.h"

// What the update's thread and the dialog share. The thread holds its own reference on the
// add-in object, so that a thread left to end by itself never works on one that is gone.
struct UPDATE_SHARED {
  platform::ComPtr<CConnect> connect;
  std::atomic<HWND> hWnd{nullptr};
  std::atomic<bool> bUpdated{false};
};

namespace {
constexpr DWORD kThreadCheckMs = 100;
}  // namespace

CUpdatingDialogWait::~CUpdatingDialogWait() {
  if (m_hThread) CloseHandle(m_hThread);
}

INT_PTR CUpdatingDialogWait::DoModal(HWND hWndParent) {
  m_pShared = std::make_shared<UPDATE_SHARED>();
  m_pShared->connect = platform::ComPtr<CConnect>::Share(m_pConnect);
  INT_PTR result =
      DialogBoxParamW(_Module.GetResourceInstance(), MAKEINTRESOURCEW(IDD), hWndParent,
                      &CUpdatingDialogWait::DialogProc, reinterpret_cast<LPARAM>(this));
  if (m_hThread) {
    // The update ended the dialog: its thread is at its end. Anything else was a quit: the wait
    // is bounded, and a thread still busy after it ends by itself.
    const bool bQuit = !m_pShared->bUpdated;
    DWORD dwWaited = 0;
    while (WaitForSingleObject(m_hThread, kThreadCheckMs) == WAIT_TIMEOUT) {
      if (!bQuit) continue;
      dwWaited += kThreadCheckMs;
      if (dwWaited >= m_dwQuitWaitMs) {
        LOGGER::CBWFuncLog log(u"CUpdatingDialogWait::DoModal");
        log.WriteLog(CString(u"the update is still busy: it is left to end by itself"));
        _Module.KeepLoadedUntilEnded(std::exchange(m_hThread, nullptr));
        break;
      }
    }
    m_bUpdated = m_pShared->bUpdated;
  } else if (!m_bUpdated && m_pConnect) {
    // The dialog never started its thread (no template): the update must still run.
    m_pConnect->UpdateArchivedData();
    m_bUpdated = true;
  }
  return result;
}

INT_PTR CUpdatingDialogWait::DialogProc(HWND hWnd, UINT uMsg, WPARAM, LPARAM lParam) {
  if (uMsg != WM_INITDIALOG) return FALSE;
  auto* self = reinterpret_cast<CUpdatingDialogWait*>(lParam);
  self->m_hWnd = hWnd;
  if (self->m_pShared) self->m_pShared->hWnd = hWnd;
  return self->OnInitDialog(hWnd);
}

namespace {

// The part of the screen that windows may use: here the whole screen, as there is no task bar.
RECT WorkArea() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// Puts |hWnd| in the middle of the window it belongs to (the explorer at start-up), or of the
// work area when it belongs to none, and keeps it whole inside the work area: a window centred
// over one that hangs off the screen's edge would otherwise show only in part.
void CenterInWorkArea(HWND hWnd) {
  const HWND hCenter = GetParent(hWnd);
  const RECT area = WorkArea();
  RECT around = area;
  if (hCenter != nullptr) GetWindowRect(hCenter, &around);
  RECT dialog;
  GetWindowRect(hWnd, &dialog);
  const LONG width = dialog.right - dialog.left;
  const LONG height = dialog.bottom - dialog.top;
  POINT topLeft{around.left + (around.right - around.left - width) / 2,
                around.top + (around.bottom - around.top - height) / 2};
  topLeft.x = std::max(area.left, std::min(topLeft.x, area.right - width));
  topLeft.y = std::max(area.top, std::min(topLeft.y, area.bottom - height));
  // The window's position is kept relative to the window it belongs to.
  if (hCenter != nullptr) ScreenToClient(hCenter, &topLeft);
  MoveWindow(hWnd, topLeft.x, topLeft.y, width, height, FALSE);
}

}  // namespace

LRESULT CUpdatingDialogWait::OnInitDialog(HWND hWnd) {
  SetForegroundWindow(hWnd);
  CenterInWorkArea(hWnd);
  // Nothing tells how far the update has come: a running marquee shows that it is at work.
  SendDlgItemMessageW(hWnd, IDC_UPDATE_PROGRESS, PBM_SETMARQUEE, TRUE, 0);
  auto* pShared = new std::shared_ptr<UPDATE_SHARED>(m_pShared);
  m_hThread = CreateThread(nullptr, 0, &UpdatingArchivedDataThread, pShared, 0, nullptr);
  if (m_hThread == nullptr) {
    delete pShared;
    // Without its thread the dialog would never end: the update runs here, then the dialog ends.
    if (m_pConnect) m_pConnect->UpdateArchivedData();
    m_bUpdated = true;
    EndDialog(hWnd, 1);
  }
  return FALSE;
}

DWORD UpdatingArchivedDataThread(LPVOID pVoid) {
  LOGGER::CBWFuncLog log(u"UpdatingArchivedDataThread");
  std::unique_ptr<std::shared_ptr<UPDATE_SHARED>> held(
      static_cast<std::shared_ptr<UPDATE_SHARED>*>(pVoid));
  if (held == nullptr || *held == nullptr) {
    BWLOG_CONDITION(log, u"NULL == pVoid", LOGGER::SEVERITY_FAILURE);
    log.LogReturn(0);
    return 0;
  }
  UPDATE_SHARED& shared = **held;
  if (shared.connect) shared.connect->UpdateArchivedData();
  shared.bUpdated = true;
  EndDialog(shared.hWnd, 1);
  return 1;
}

// The wait dialog of the database upgrade.
#include "TamberAddIn/WaitDlg.h"

#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Win32/Synchronization.h"
#include "Platform/Win32/Threads.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/ComModule.h"
#include "TamberAddIn/Connect.h"

CUpdatingDialogWait::~CUpdatingDialogWait() {
  if (m_hThread) CloseHandle(m_hThread);
}

INT_PTR CUpdatingDialogWait::DoModal(HWND hWndParent) {
  INT_PTR result =
      DialogBoxParamW(_Module.GetResourceInstance(), MAKEINTRESOURCEW(IDD), hWndParent,
                      &CUpdatingDialogWait::DialogProc, reinterpret_cast<LPARAM>(this));
  if (m_hThread) {
    WaitForSingleObject(m_hThread, INFINITE);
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
  return self->OnInitDialog(hWnd);
}

namespace {

// Puts |hWnd| in the middle of its parent, as the user expects a dialog about that window to be.
void CenterOverParent(HWND hWnd) {
  HWND hParent = GetParent(hWnd);
  if (hParent == nullptr) return;
  RECT parent;
  RECT dialog;
  GetWindowRect(hParent, &parent);
  GetWindowRect(hWnd, &dialog);
  const LONG width = dialog.right - dialog.left;
  const LONG height = dialog.bottom - dialog.top;
  POINT topLeft{parent.left + (parent.right - parent.left - width) / 2,
                parent.top + (parent.bottom - parent.top - height) / 2};
  // The window's position is kept relative to its parent's client area.
  ScreenToClient(hParent, &topLeft);
  MoveWindow(hWnd, topLeft.x, topLeft.y, width, height, FALSE);
}

}  // namespace

LRESULT CUpdatingDialogWait::OnInitDialog(HWND hWnd) {
  SetForegroundWindow(hWnd);
  CenterOverParent(hWnd);
  m_hThread = CreateThread(nullptr, 0, &UpdatingArchivedDataThread, this, 0, nullptr);
  if (m_hThread == nullptr) {
    // Without its thread the dialog would never end: the update runs here, then the dialog ends.
    if (m_pConnect) m_pConnect->UpdateArchivedData();
    m_bUpdated = true;
    EndDialog(hWnd, 1);
  }
  return FALSE;
}

DWORD UpdatingArchivedDataThread(LPVOID pVoid) {
  LOGGER::CBWFuncLog log(u"UpdatingArchivedDataThread");
  auto* pDialog = static_cast<CUpdatingDialogWait*>(pVoid);
  if (pDialog == nullptr) {
    BWLOG_CONDITION(log, u"NULL == pVoid", LOGGER::SEVERITY_FAILURE);
    log.LogReturn(0);
    return 0;
  }
  if (pDialog->m_pConnect) pDialog->m_pConnect->UpdateArchivedData();
  pDialog->m_bUpdated = true;
  EndDialog(pDialog->m_hWnd, 1);
  return 1;
}

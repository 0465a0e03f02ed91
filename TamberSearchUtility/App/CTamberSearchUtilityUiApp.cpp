/*
 * Supplies the windows that the base class's start-up calls for through its virtual hooks.
 * Whichever hook runs first prepares the theme, which needs the resource library to be loaded
 * already. While the main dialog's modal loop runs, m_pMainDlg points to it and lets key messages
 * reach its shortcuts first.
 */
#include "TamberSearchUtility/App/CTamberSearchUtilityUiApp.h"

#include "Common/Theme/CGlobalColors.h"
#include "Platform/AFX/AfxModuleState.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Win32/Windows.h"
#include "TamberSearchUtility/Dialogs/CTamberQueryPasswordDlg.h"
#include "TamberSearchUtility/Pages/CTamberSearchUtilityDlg.h"

CTamberSearchUtilityUiApp::~CTamberSearchUtilityUiApp() {
  // Walks over the addresses of the handles, so the members themselves are reset after their lists
  // are destroyed.
  for (HANDLE* list : {&m_GlobalData.m_hImageList24, &m_GlobalData.m_hImageList16}) {
    if (*list != nullptr) ImageList_Destroy(*list);
    *list = nullptr;
  }
}

void CTamberSearchUtilityUiApp::PrepareTheme() {
  if (m_bThemeReady) return;
  // Every window of the program comes from its resource library.
  AfxSetResourceHandle(m_hResourceLibrary);
  CGlobalColors& colors = GetGlobalColors();
  colors.Initialize();
  colors.LoadThemeFile(m_GlobalData);
  colors.CreateImageLists(m_GlobalData);
  m_bThemeReady = true;
}

INT_PTR CTamberSearchUtilityUiApp::QueryAccessPassword(const CString& strStored) {
  PrepareTheme();
  CTamberQueryPasswordDlg dlg(strStored);
  return dlg.DoModal();
}

void CTamberSearchUtilityUiApp::RunMainDialog(int nStartPage) {
  PrepareTheme();
  CTamberSearchUtilityDlg dlg(*this);
  dlg.m_nStartPage = nStartPage;
  m_pMainDlg = &dlg;
  dlg.DoModal();
  m_pMainDlg = nullptr;
}

BOOL CTamberSearchUtilityUiApp::PreTranslateMessage(MSG* pMsg) {
  // F10 pressed without Alt also arrives as WM_SYSKEYDOWN, so the message type alone does not
  // prove that Alt is down.
  const bool key = pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN;
  // The pointer is set before DoModal creates the window, hence the IsWindow test.
  if (key && m_pMainDlg != nullptr && IsWindow(m_pMainDlg->m_hWnd) &&
      IsWindowEnabled(m_pMainDlg->m_hWnd)) {
    // Alt is down when the key message says so (its context bit).
    const BOOL bAltDown = pMsg->message == WM_SYSKEYDOWN && (pMsg->lParam & KF_ALTDOWN_LPARAM) != 0;
    if (m_pMainDlg->ProcessShortcutKey(static_cast<UINT>(pMsg->wParam), bAltDown)) return TRUE;
  }
  return CTamberSearchUtilityApp::PreTranslateMessage(pMsg);
}

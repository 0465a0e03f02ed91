// CTamberSearchUtilityUiApp: the desktop search program with its windows: the theme is read
// before the first window shows, the access password is asked in its dialog, and the main dialog
// runs on the start page, its shortcut keys taken before any window sees them. Everything else
// is the application object's start-up and end.
#pragma once

#include "TamberSearchUtility/App/CTamberSearchUtilityApp.h"

class CTamberSearchUtilityUiApp : public CTamberSearchUtilityApp {
 public:
  using CTamberSearchUtilityApp::CTamberSearchUtilityApp;
  ~CTamberSearchUtilityUiApp() override;

  // A key pressed while the main dialog is up and enabled (no dialog of the program over it)
  // goes to its shortcut keys first; what they leave goes the usual way.
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  INT_PTR QueryAccessPassword(const CString& strStored) override;
  void RunMainDialog(int nStartPage) override;

 private:
  // The resource library for every window; colours, fonts, pictures and the shared image
  // lists, once.
  void PrepareTheme();
  bool m_bThemeReady = false;
  class CTamberSearchUtilityDlg* m_pMainDlg = nullptr;  // while the main dialog runs
};

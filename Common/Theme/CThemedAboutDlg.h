// CThemedAboutDlg: what the dialog programs' about boxes share. The box is in the theme's dialog
// colours and headed by its AboutHeader picture; its link button (control 2280) opens web link 1
// in the browser and F1 (WM_HELP) opens the help file without a topic. Each program gives the
// template and the look of its link button. Modal, the user-interface thread; the theme is loaded
// before it opens.
#pragma once

#include "Platform/AFX/CBCGButton.h"
#include "Platform/AFX/CTPageDlgBase.h"

class CTDGlobalData;

class CThemedAboutDlg : public CTPageDlgBase {
 public:
  enum { IDC_LINK = 2280 };

 protected:
  CThemedAboutDlg(UINT nIDTemplate, const CTDGlobalData& config, HWND hParent)
      : CTPageDlgBase(nIDTemplate, hParent), m_config(config) {}

  BOOL OnInitDialog() override;
  BOOL OnCommand(int nID, int nCode) override;
  void OnPaint(CDC* pDC) override;
  // WM_HELP: the help file without a topic.
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnHelp();
  void OnClickedLink();
  // The program's look of the link button, once it is subclassed.
  virtual void StyleLinkButton(CBCGButton& button) = 0;
  const CTDGlobalData& Config() const { return m_config; }

 private:
  const CTDGlobalData& m_config;
  CBCGButton m_btnLink;
};

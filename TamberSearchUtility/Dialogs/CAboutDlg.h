// CAboutDlg: the about box, headed by the theme's AboutHeader picture, with a link button to the
// product's web page; F1 (WM_HELP) opens the help file. Modal, the user-interface thread.
#pragma once

#include "Platform/AFX/CBCGButton.h"
#include "Platform/AFX/CTPageDlgBase.h"

class CTDGlobalData;

class CAboutDlg : public CTPageDlgBase {
 public:
  enum { IDD = 100 };
  explicit CAboutDlg(const CTDGlobalData& config, HWND hParent = nullptr)
      : CTPageDlgBase(IDD, hParent), m_config(config) {}

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(int nID, int nCode) override;
  void OnPaint(CDC* pDC) override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  // The help file without a topic.
  void OnHelp();

 private:
  const CTDGlobalData& m_config;
  CBCGButton m_btnLink;
};

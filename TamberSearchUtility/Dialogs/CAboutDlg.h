// CAboutDlg: the about box, headed by the theme's AboutHeader picture, with a link button to the
// product's web page. Modal, the user-interface thread.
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

 private:
  const CTDGlobalData& m_config;
  CBCGButton m_btnLink;
};

// The tray program's about box (dialog 101 of its own resources), in the theme's dialog colours
// and headed by its AboutHeader picture: the product, its version and build, a legal notice and a
// link button to the maker's web page, which opens web link 1 in the browser; F1 opens the help
// file. Modal, the user-interface thread; the theme is loaded before it opens.
#pragma once

#include "Platform/AFX/CBCGButton.h"
#include "Platform/AFX/CTPageDlgBase.h"

class CTDGlobalData;

class CAboutDlg : public CTPageDlgBase {
 public:
  enum { IDD = 101, IDC_LINK = 2280 };
  explicit CAboutDlg(const CTDGlobalData& config, HWND hParent = nullptr)
      : CTPageDlgBase(IDD, hParent), m_config(config) {}

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(int nID, int nCode) override;
  void OnPaint(CDC* pDC) override;
  // WM_HELP: the help file without a topic.
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnHelp();
  void OnClickedLink();

 private:
  const CTDGlobalData& m_config;
  CBCGButton m_btnLink;
};

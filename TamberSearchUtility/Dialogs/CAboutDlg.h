// CAboutDlg: the desktop search program's about box (dialog 100 of its resources), with its link
// button in the program's flat-button look; the rest is CThemedAboutDlg's.
#pragma once

#include "Common/Theme/CThemedAboutDlg.h"

class CAboutDlg : public CThemedAboutDlg {
 public:
  enum { IDD = 100 };
  explicit CAboutDlg(const CTDGlobalData& config, HWND hParent = nullptr)
      : CThemedAboutDlg(IDD, config, hParent) {}

 protected:
  void StyleLinkButton(CBCGButton& button) override;
};

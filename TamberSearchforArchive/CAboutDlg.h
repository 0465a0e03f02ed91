// The tray program's about box (dialog 101 of its own resources): the product, its version and
// build, a legal notice and the link button to the maker's web page, in this program's own
// button look; the rest is CThemedAboutDlg's.
#pragma once

#include "Common/Theme/CThemedAboutDlg.h"

class CAboutDlg : public CThemedAboutDlg {
 public:
  enum { IDD = 101 };
  explicit CAboutDlg(const CTDGlobalData& config, HWND hParent = nullptr)
      : CThemedAboutDlg(IDD, config, hParent) {}

 protected:
  void StyleLinkButton(CBCGButton& button) override;
};

// CTamberQueryPasswordDlg: asks at start-up for the access password set in the options; it ends
// with IDOK only for a password whose signature matches the stored one (compared as the 32
// decoded bytes), else it says so and stays. Cancel ends it with IDCANCEL. The typed password is
// wiped from the dialog's memory after each check.
#pragma once

#include "Platform/AFX/CTPageDlgBase.h"

class CTamberQueryPasswordDlg : public CTPageDlgBase {
 public:
  enum { IDD = 129 };
  CTamberQueryPasswordDlg(const CString& strQueryPassword, HWND hParent = nullptr)
      : CTPageDlgBase(IDD, hParent), m_strQueryPassword(strQueryPassword) {}

  CString m_strQueryPassword;  // Base64 of the stored 32-byte signature

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnPaint(CDC* pDC) override;
};

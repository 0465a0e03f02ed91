// CTamberEncryptionPasswordDlg: asks for the password of an encrypted archive message, with the
// hint and the date of the last password change on request; its hint button has the program's
// button style. It does not check the password (the caller tries it). Modal, the user-interface
// thread.
#pragma once

#include "Common/TDGlobalData/CTDGlobalData.h"
#include "Platform/AFX/CBCGButton.h"
#include "Platform/AFX/CPPHtmlStatic.h"
#include "Platform/AFX/CTPageDlgBase.h"

class CTamberEncryptionPasswordDlg : public CTPageDlgBase {
 public:
  enum { IDD = 130 };
  // |config| (the program's application data, for the button style) outlives the dialog.
  CTamberEncryptionPasswordDlg(const CTDGlobalData& config, const CString& strUserName,
                               const CString& strHint, DWORD dwDateLow, DWORD dwDateHigh,
                               HWND hParent = nullptr);

  CString GetEncryptionPassword() const { return m_strPassword; }
  // The hint area's text for |hint| and the change date (escaped values).
  static CString ComposeHint(const CString& hint, const CString& date);

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(int nID, int nCode) override;
  void DoDataExchange(BOOL bSaveAndValidate) override;
  void OnPaint(CDC* pDC) override;
  void OnBnClickedButtonShowHint();

 private:
  CBCGButton m_btnHint;
  CPPHtmlStatic m_hintArea;
  const CTDGlobalData& m_config;
  CString m_strPassword;
  CString m_strUserName;
  CString m_strHint;
  DWORD m_dwDateLow;
  DWORD m_dwDateHigh;
  BOOL m_bHintShown = FALSE;
};

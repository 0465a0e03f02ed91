// The prompt for the password under which version-1 messages were secured: the password (masked),
// the password's hint and the date it was set, with OK, "Ignore Message" (after a Yes/No
// question: pass this message over) and Cancel (after a Yes/No question: end the conversion).
// Shown modally from the converter's worker thread.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CTamberEncryptionPasswordDlg {
 public:
  CTamberEncryptionPasswordDlg(HINSTANCE hResource, const CString& strUserName,
                               const CString& strHint, ULONGLONG ullDateOfChange);
  ~CTamberEncryptionPasswordDlg();  // wipes the typed password
  CTamberEncryptionPasswordDlg(const CTamberEncryptionPasswordDlg&) = delete;
  CTamberEncryptionPasswordDlg& operator=(const CTamberEncryptionPasswordDlg&) = delete;

  // IDOK, IDIGNORE or IDCANCEL.
  INT_PTR DoModal(HWND hParent);
  // The text typed before OK.
  const CString& GetEncryptionPassword() const { return m_strPassword; }

 private:
  static INT_PTR DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
  void OnInitDialog(HWND hDlg);
  void OnCommand(HWND hDlg, int id);
  void OnBnClickedOk(HWND hDlg);
  bool Confirm(HWND hDlg, UINT nTextId);

  HINSTANCE m_hResource;
  CString m_strUserName;  // kept, not shown
  CString m_strHint;
  ULONGLONG m_ullDateOfChange;
  CString m_strPassword;
};

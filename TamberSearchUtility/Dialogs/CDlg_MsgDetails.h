// CDlg_MsgDetails: the header fields of one archived message in a small resizable dialog, shown
// as the HTML text the caller composed (ComposeMessageDetails). Modal, the user-interface thread.
#pragma once

#include "Platform/AFX/CPPHtmlStatic.h"
#include "Platform/AFX/CResizableDialog.h"

class CDlg_MsgDetails : public CResizableDialog {
 public:
  enum { IDD = 103 };
  explicit CDlg_MsgDetails(HWND hParent = nullptr) : CResizableDialog(IDD, hParent) {}

  CString m_strDetails;  // set before DoModal
  CPPHtmlStatic m_html;

 protected:
  BOOL OnInitDialog() override;
  void OnPaint(CDC* pDC) override;
};

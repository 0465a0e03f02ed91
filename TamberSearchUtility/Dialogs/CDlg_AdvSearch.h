// CDlg_AdvSearch: words, a sender and a recipient in separate fields and "attachments only"; OK
// composes one query in the search page's syntax ("words FROM:sender TO:recipient"). Refuses to
// close with all three fields empty. Modal, the user-interface thread.
#pragma once

#include "Platform/AFX/CTPageDlgBase.h"

class CDlg_AdvSearch : public CTPageDlgBase {
 public:
  enum { IDD = 108 };
  explicit CDlg_AdvSearch(HWND hParent = nullptr) : CTPageDlgBase(IDD, hParent) {}

  CString m_strWords;
  CString m_strFrom;
  CString m_strTo;
  BOOL m_bAttachmentsOnly = FALSE;
  CString m_strResult;  // valid after OK

  // The query of the three texts as typed.
  static CString ComposeQuery(const CString& words, const CString& from, const CString& to);

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(BOOL bSaveAndValidate) override;
  void OnOK() override;
  void OnPaint(CDC* pDC) override;
};

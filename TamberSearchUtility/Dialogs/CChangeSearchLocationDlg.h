// CChangeSearchLocationDlg: another archive location for the rest of the run. OK checks the
// folder (an archive of this user with database files that open) and says what it found; the
// location changes only when at least one database file opened. Modal, user-interface thread.
#pragma once

#include "Platform/AFX/CResizableDialog.h"

class CChangeSearchLocationDlg : public CResizableDialog {
 public:
  enum { IDD = 133 };
  CChangeSearchLocationDlg(const CString& strLocation, HWND hParent = nullptr)
      : CResizableDialog(IDD, hParent), m_strLocation(strLocation), m_strFolder(strLocation) {}

  CString GetSearchLocation() const { return m_strLocation; }
  void OnBnClickedButtonBrowse();
  void OnBnClickedOk();

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(int nID, int nCode) override;
  void DoDataExchange(BOOL bSaveAndValidate) override;

 private:
  CString m_strLocation;
  CString m_strFolder;
};

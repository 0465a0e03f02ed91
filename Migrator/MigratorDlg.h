// The converter's one dialog: the version-1 archive folder and the new archive folder (both
// filled in from the option files and editable), a progress bar, Convert and Close. Convert runs
// the conversion (ConversionRun.h) on a worker thread, which reports progress with
// WM_CONVERSION_PROGRESS and shows its message boxes and password prompts itself; on success the
// new folder is recorded in the current options and the registry.
//
// Threads: the dialog's thread owns the controls; the worker changes them only through messages
// sent to the dialog. The buttons are disabled while the worker runs, so there is at most one.
#pragma once

#include <thread>

#include "Common/Options/COptions.h"
#include "Migrator/ConversionHost.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CMigratorDlg : public CConversionHost {
 public:
  // States the worker gives the dialog through WM_CONVERSION_STATE.
  enum : WPARAM { kStateRunning = 1, kStateHideProgress = 2, kStateDone = 3, kStateIdle = 4 };

  explicit CMigratorDlg(HINSTANCE hResource);
  ~CMigratorDlg() override;  // waits for a worker still running
  CMigratorDlg(const CMigratorDlg&) = delete;
  CMigratorDlg& operator=(const CMigratorDlg&) = delete;

  INT_PTR DoModal(HWND hParent = nullptr);

  // CConversionHost, called by the worker.
  void ReportProgress(UINT nPercent) override;
  void HideProgress() override;
  void ShowMessage(UINT nTextId) override;
  INT_PTR AskPassword(const CString& strUserName, const CString& strHint, ULONGLONG ullDateOfChange,
                      CString& strPassword) override;

 private:
  static INT_PTR DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
  BOOL OnInitDialog();
  void OnSysCommand(UINT nID);
  void OnBnClickedButtonConvert();
  LRESULT OnConversionProgress(WPARAM wParam);
  void OnConversionState(WPARAM wParam);
  void UpdateData(BOOL bSaveAndValidate);
  void ConversionThreadProc();
  // A message box with text |nTextId| filled in with the run's failed rows and unread files.
  void ShowCounts(UINT nTextId, const class CConversionRun& run);
  // A message box with text |nTextId| filled in with the run's problem path and reason.
  void ShowProblem(UINT nTextId, const class CConversionRun& run);
  void JoinWorker();

  HINSTANCE m_hResource;
  HWND m_hWnd = nullptr;
  CString m_strArchiveV1Location;
  CString m_strArchiveV25Location;
  COptions m_Options;
  CString m_strCustomOptionsPath;
  std::thread m_worker;
};

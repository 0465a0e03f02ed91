// What the conversion run needs of the window that shows it: progress, message boxes and the
// password prompt. The converter's dialog implements it; the run calls it from its worker thread.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CConversionHost {
 public:
  virtual ~CConversionHost() = default;
  // Percent done, 0 to 100; returns once the window shows it.
  virtual void ReportProgress(UINT nPercent) = 0;
  virtual void HideProgress() = 0;
  // A message box with the string table's text |nTextId| and an OK button.
  virtual void ShowMessage(UINT nTextId) = 0;
  // Asks for the password under which a version-1 message was secured: IDOK with the typed text
  // in |strPassword|, IDIGNORE to pass the message over, IDCANCEL to end the conversion.
  virtual INT_PTR AskPassword(const CString& strUserName, const CString& strHint,
                              ULONGLONG ullDateOfChange, CString& strPassword) = 0;
};

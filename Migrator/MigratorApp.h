// The converter's application object: chooses the busy handling of every database connection of
// the process (SQLite's own time-out), loads the converter's resource library, runs the dialog
// modally as the program's main window and ends the program when it closes.
#pragma once

#include "Platform/AFX/CWinApp.h"

class CMigratorApp : public CWinApp {
 public:
  CMigratorApp();
  // Runs the dialog; FALSE, so that the program ends once it has closed.
  BOOL InitInstance() override;
  // The program's exit code: 0 after the dialog ran, 1 when the resource library is missing.
  int ExitInstance() override;

 private:
  int m_nExitCode = 0;
};

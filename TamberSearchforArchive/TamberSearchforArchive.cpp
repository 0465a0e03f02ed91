// TamberSearchforArchive: the tray program of the web search. The first instance stays in the
// notification area and drives the launcher; a later one hands its verb to the first and ends.
#include <stdlib.h>

#include "Platform/Ui/WindowLoop.h"
#include "TamberSearchforArchive/CMainFrame.h"
#include "TamberSearchforArchive/CTamberSearchforArchiveApp.h"

int main(int argc, char** argv) {
  // The program inherits the answers file of whoever started it (the mail client's, through the
  // add-in); a scripted user of its own (its icon's menu, its about box) comes in
  // TAMBER_TRAY_ANSWERS only.
  if (const char* answers = getenv("TAMBER_TRAY_ANSWERS"); answers != nullptr && *answers) {
    setenv("TAMBER_UI_ANSWERS", answers, 1);
  } else {
    unsetenv("TAMBER_UI_ANSWERS");
  }
  CTamberSearchforArchiveApp app;
  // The whole tail of the command line, as the program's start hands it over.
  CString strCommandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) strCommandLine += u' ';
    strCommandLine += CString::FromUtf8(argv[i]);
  }
  app.SetCommandLine(strCommandLine);
  if (app.InitInstance()) {
    // The frame is never shown; the scripted user's steps (a click on the icon) are played at it
    // whenever no message waits.
    platform::ui::RunMessageLoop(app.GetMainFrame()->GetSafeHwnd(), nullptr);
  }
  return app.ExitInstance();
}

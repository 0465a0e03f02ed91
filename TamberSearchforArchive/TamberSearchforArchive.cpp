// TamberSearchforArchive: the tray program of the web search. The first instance stays in the
// notification area and drives the launcher; a later one hands its verb to the first and ends.
#include "Platform/Win32/MessageQueue.h"
#include "TamberSearchforArchive/CTamberSearchforArchiveApp.h"

int main(int argc, char** argv) {
  CTamberSearchforArchiveApp app;
  // The whole tail of the command line, as the program's start hands it over.
  CString strCommandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) strCommandLine += u' ';
    strCommandLine += CString::FromUtf8(argv[i]);
  }
  app.SetCommandLine(strCommandLine);
  if (app.InitInstance()) {
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return app.ExitInstance();
}

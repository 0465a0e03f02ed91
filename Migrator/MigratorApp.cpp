// The converter's application object.
#include "Migrator/MigratorApp.h"

#include <stdlib.h>

#include <cstdio>

#include "Common/SQL/CppSQLite3DB.h"
#include "Migrator/MigratorDlg.h"
#include "Platform/Com/Malloc.h"
#include "Platform/Ui/ResourceLibrary.h"

namespace {
constexpr DWORD kApartmentThreaded = 0x2;
}  // namespace

CMigratorApp::CMigratorApp() : CWinApp(u"Migrator") {
  // The converter reads archives that the add-in may be writing: it waits for the add-in's
  // writers through SQLite's own busy time-out, as every program but the add-in does, not with
  // the add-in's sleeps of 5 seconds.
  CppSQLite3DB::SetBusyPolicy(CppSQLite3DB::BusyPolicy::Timeout);
}

BOOL CMigratorApp::InitInstance() {
  CWinApp::InitInstance();
  // Started by the add-in, the converter inherits the mail client's answers file; a scripted
  // user of its own comes in TAMBER_MIGRATOR_ANSWERS.
  if (const char* answers = getenv("TAMBER_MIGRATOR_ANSWERS"); answers && *answers) {
    setenv("TAMBER_UI_ANSWERS", answers, 1);
  }
  CoInitializeEx(nullptr, kApartmentThreaded);
  HMODULE hResource = LoadLibraryW(u"MigratorRes");
  if (!hResource) {
    std::fputs("Migrator: the resource library MigratorRes was not found beside the program.\n",
               stderr);
    m_nExitCode = 1;
    return FALSE;
  }
  {
    CMigratorDlg dlg(hResource);
    dlg.DoModal();
  }
  FreeLibrary(hResource);
  return FALSE;
}

int CMigratorApp::ExitInstance() {
  CoUninitialize();
  CWinApp::ExitInstance();
  return m_nExitCode;
}

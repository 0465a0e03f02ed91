// The converter's application object.
#include "Migrator/MigratorApp.h"

#include <cstdio>

#include "Migrator/MigratorDlg.h"
#include "Platform/Com/Malloc.h"
#include "Platform/Ui/ResourceLibrary.h"

namespace {
constexpr DWORD kApartmentThreaded = 0x2;
}  // namespace

CMigratorApp::CMigratorApp() : CWinApp(u"Migrator") {}

BOOL CMigratorApp::InitInstance() {
  CWinApp::InitInstance();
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

// The add-in's registration in HKEY_CLASSES_ROOT: its ProgIDs, its class key (removed and
// rewritten whole; the CLSID key above it is never removed) with InprocServer32 naming the
// module's file, and its type library (TamberAddInLib 1.0, whose description is the module's
// type-library resource below). The mail client's add-in list is the installer's, not written
// here. The product's install folder entry (App Paths), through which the search buttons and the
// tray program find the programs installed beside the add-in, is written with the registration
// for the add-in's own folder.
#pragma once

#include "Platform/Com/HResult.h"
#include "Platform/Win32/WinTypes.h"

// The module's type-library resource ("TYPELIB" 1): what registration writes of it.
struct TYPELIB_RESOURCE {
  const char16_t* libraryName;  // TamberAddInLib
  const char16_t* helpText;
  WORD majorVersion;
  WORD minorVersion;
  const char16_t* coclassName;  // Connect
  const char16_t* coclassHelp;
};
extern const TYPELIB_RESOURCE g_TypeLibResource;

// S_OK, or SELFREG_E_CLASS / SELFREG_E_TYPELIB naming the part that failed.
HRESULT RegisterConnectClass(HINSTANCE hModule);
HRESULT UnregisterConnectClass();
// The install folder entry for the module's folder, with the tray program in it; S_OK or
// SELFREG_E_CLASS. Unregistering removes it only when it names the module's folder.
HRESULT RegisterInstallFolder(HINSTANCE hModule);
HRESULT UnregisterInstallFolder(HINSTANCE hModule);

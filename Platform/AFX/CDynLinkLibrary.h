// Stands in for MFC extension modules: AFX_EXTENSION_MODULE, AfxInitExtensionModule,
// AfxTermExtensionModule and CDynLinkLibrary. A library that registers itself joins the
// process-wide chain of extension libraries; resource look-ups (AfxFindResourceHandle,
// AfxLoadString) try the current module's resources first and then each library of the chain in
// the order they joined, as MFC's resource search does. Resources are the resource libraries of
// Platform/Ui (string tables here). Thread-safe.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

struct AFX_EXTENSION_MODULE {
  BOOL bInitialized = FALSE;
  HMODULE hModule = nullptr;
  HMODULE hResource = nullptr;
};

// Records the module (and its resources, which are the module itself until a library says
// otherwise); FALSE when |module| is null.
BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE module);
// Removes every CDynLinkLibrary of the module from the chain and deletes it.
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL all = FALSE);

class CDynLinkLibrary {
 public:
  // Joins the chain; the chain owns the object until AfxTermExtensionModule deletes it.
  explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state);
  virtual ~CDynLinkLibrary();
  CDynLinkLibrary(const CDynLinkLibrary&) = delete;
  CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;

  HMODULE m_hModule;
  HMODULE m_hResource;
};

// The first module, in search order, that holds string |id|; null when none does.
HINSTANCE AfxFindStringResourceHandle(UINT id);
// String |id| from the first module that holds it; FALSE and an empty text when none does.
BOOL AfxLoadString(UINT id, CString& text);
// The number of libraries in the chain (for checks).
int AfxExtensionLibraryCount();

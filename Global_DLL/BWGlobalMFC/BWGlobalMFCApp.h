// The frame of the helper library: its application object, its own module state and its
// registration as an extension module (so that resource searches of the host program also look
// in it). Everything is set up when the library is loaded and taken down when it is unloaded.
#pragma once

#include "Platform/AFX/AfxModuleState.h"
#include "Platform/AFX/CWinApp.h"

class CBWGlobalMFCApp : public CWinApp {
 public:
  CBWGlobalMFCApp();
  BOOL InitInstance() override;
};

// The library's module state; exports that use MFC objects switch to it for their duration.
AFX_MODULE_STATE* BWGlobalMFCModuleState();
// The library's own module handle (its load address).
HMODULE BWGlobalMFCModule();

// Load-time set-up of the library. The objects below are built in this order when the library
// is loaded and destroyed in reverse order when it is unloaded.
#include "Global_DLL/BWGlobalMFC/BWGlobalMFCApp.h"

#include <memory>

#include "Platform/AFX/CDynLinkLibrary.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/ModuleFiles.h"

namespace {

AFX_MODULE_STATE& LibraryState() {
  static AFX_MODULE_STATE state = [] {
    AFX_MODULE_STATE library(true);
    library.m_hCurrentInstanceHandle =
        platform::ModuleOfAddress(reinterpret_cast<const void*>(&BWGlobalMFCModuleState));
    library.m_hCurrentResourceHandle = library.m_hCurrentInstanceHandle;
    return library;
  }();
  return state;
}

// Process attach and detach: the application object is made in the library's own state, the
// library joins the host's resource search, and InitInstance runs.
class LibraryFrame {
 public:
  LibraryFrame() {
    AFX_MANAGE_STATE(&LibraryState());
    m_app = std::make_unique<CBWGlobalMFCApp>();
    if (AfxInitExtensionModule(m_extension, LibraryState().m_hCurrentInstanceHandle)) {
      new CDynLinkLibrary(m_extension);  // owned by the chain until AfxTermExtensionModule
    } else {
      LOGGER::CBWLog::Instance().WriteLine(
          u"BWGlobalFunc: the extension module did not initialise");
    }
    m_app->InitInstance();
  }
  ~LibraryFrame() {
    AFX_MANAGE_STATE(&LibraryState());
    AfxTermExtensionModule(m_extension);
    m_app.reset();
  }

 private:
  AFX_EXTENSION_MODULE m_extension;
  std::unique_ptr<CBWGlobalMFCApp> m_app;
};

LibraryFrame g_libraryFrame;

}  // namespace

CBWGlobalMFCApp::CBWGlobalMFCApp() = default;

BOOL CBWGlobalMFCApp::InitInstance() {
  CWinApp::InitInstance();
  return TRUE;
}

AFX_MODULE_STATE* BWGlobalMFCModuleState() { return &LibraryState(); }

HMODULE BWGlobalMFCModule() { return LibraryState().m_hCurrentInstanceHandle; }

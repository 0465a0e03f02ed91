// The exports of the add-in's shared library, as a COM in-process server: DllMain, the class
// factory lookup, the unload test and the registration of the class and its type library.
#include <string>

#include "Platform/Com/ComServer.h"
#include "Platform/Win32/CodeModules.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/WinError.h"
#include "TamberAddIn/ComModule.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Registration.h"

namespace {

// The class factory of CConnect: one add-in object per process, since plain callbacks reach it
// through g_pConnect.
class CConnectClassFactory final : public platform::ComObject<IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    if (_Module.m_nObjects.load() > 0) return CLASS_E_CLASSNOTAVAILABLE;
    platform::ComPtr<CConnect> created(new CConnect());
    HRESULT hr = created->FinalConstruct();
    if (FAILED(hr)) return hr;
    return created->QueryInterface(iid, object);
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock)
      _Module.Lock();
    else
      _Module.Unlock();
    return S_OK;
  }

 protected:
  bool Implements(REFIID iid) const override { return iid == IID_IClassFactory; }
};

}  // namespace

extern "C" {

BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  g_hMainInstance = hInstance;
  _Module.SetInstance(hInstance);
  if (dwReason == DLL_PROCESS_DETACH) CWinHidden::UnregisterWindowClass();
  return dwReason == DLL_PROCESS_ATTACH && _Module.m_bInitFailed ? FALSE : TRUE;
}

HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (rclsid != CLSID_Connect) return CLASS_E_CLASSNOTAVAILABLE;
  platform::ComPtr<CConnectClassFactory> factory(new CConnectClassFactory());
  return factory->QueryInterface(riid, ppv);
}

// Not while a run thread left to end by itself may still be in the library's code.
HRESULT DllCanUnloadNow() { return _Module.CanUnloadNow() ? S_OK : S_FALSE; }

// The class, and the install folder entry that the search buttons and the tray program need.
HRESULT DllRegisterServer() {
  HRESULT hr = RegisterConnectClass(g_hMainInstance);
  if (SUCCEEDED(hr)) hr = RegisterInstallFolder(g_hMainInstance);
  return hr;
}

// Any success of the unregistration counts as S_OK.
HRESULT DllUnregisterServer() {
  HRESULT hr = UnregisterConnectClass();
  if (SUCCEEDED(hr)) hr = UnregisterInstallFolder(g_hMainInstance);
  return SUCCEEDED(hr) ? S_OK : hr;
}

}  // extern "C"

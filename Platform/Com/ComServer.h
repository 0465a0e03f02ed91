// Stands in for COM's activation of in-process servers (combaseapi.h): a class is found through
// the registry stand-in's HKEY_CLASSES_ROOT (ProgID -> CLSID, following CurVer; CLSID ->
// InprocServer32), its library is loaded as a code module (Platform/Win32/CodeModules.h) and its
// exported DllGetClassObject gives the class factory. CoFreeUnusedLibraries unloads the servers
// whose DllCanUnloadNow answers S_OK. Apartments are not modelled: CoInitialize only counts.
// Why the last activation on this thread failed is kept as one sentence for the host's output.
// Not provided: out-of-process servers, aggregation, CoRegisterClassObject, marshalling.
#pragma once

#include <string>

#include "Platform/Com/Bstr.h"
#include "Platform/Com/Malloc.h"
#include "Platform/Com/Unknown.h"

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x8004018Bu);
inline constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);
inline constexpr HRESULT SELFREG_E_TYPELIB = static_cast<HRESULT>(0x80040200u);

inline constexpr IID IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};

// The exports of an in-process server.
using DllGetClassObjectProc = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowProc = HRESULT (*)();
using DllRegisterServerProc = HRESULT (*)();

// REGDB_E_CLASSNOTREG when the ProgID is not registered, CO_E_CLASSSTRING for a bad CLSID text.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID iid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
void CoFreeUnusedLibraries();

namespace platform {
// The sentence saying why the last failed activation or registration of this thread failed
// (empty after a success).
std::string LastActivationProblem();
void SetActivationProblem(std::string sentence);
// Loads the library at |file| as an in-process server and calls its export |name| (one of the
// DllRegisterServer shapes); the library is freed again. Used by the installer commands.
HRESULT CallServerExport(const std::u16string& file, const char* name);
}  // namespace platform

// In-process server activation over the registry stand-in and code modules.
#include "Platform/Com/ComServer.h"

#include <map>
#include <mutex>

#include "Platform/Win32/CodeModules.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/WinError.h"

namespace platform {
namespace {

// Turns a ProgID or a CLSID into a live object. Registry keys under HKEY_CLASSES_ROOT give the
// class id and then the library path; the library is loaded, and its DllGetClassObject export
// supplies the factory that CoCreateInstance uses once and releases. Loaded servers stay in a map
// shared by all threads under one mutex until CoFreeUnusedLibraries drops those that agree to go.
// Failures past the argument checks leave one sentence in a string kept per thread, so threads do
// not overwrite each other's reason.
thread_local std::string t_problem;

std::mutex g_serversMutex;                    // guards g_servers
std::map<std::u16string, HMODULE> g_servers;  // InprocServer32 path -> loaded module

std::string Narrow(std::u16string_view text) { return Utf16ToUtf8(text); }

// The default value of HKCR\<keyPath>, or nullopt.
std::optional<std::u16string> ClassesDefault(const std::u16string& keyPath) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::nullopt;
  char16_t buffer[1024];
  // The size counts bytes, not characters: 2048 goes in for the 1024 units of the buffer. A query
  // that fails for any reason, or a value of another type than REG_SZ, looks to the callers like a
  // missing key.
  DWORD size = sizeof buffer, type = 0;
  LONG result =
      RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
  // Closed before the result is looked at, so that the failing return below leaves no open key
  // behind.
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  // The size comes back in bytes and may include the stored terminator: "ab" with its terminator
  // is 6 bytes, hence 3 units, and the loop below cuts it back to 2.
  std::u16string text(buffer, size / sizeof(char16_t));
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

}  // namespace

std::string LastActivationProblem() { return t_problem; }
void SetActivationProblem(std::string sentence) { t_problem = std::move(sentence); }

// Works on a module reference of its own and does not enter it in g_servers, so a registration run
// does not keep the library loaded for later activations.
HRESULT CallServerExport(const std::u16string& file, const char* name) {
  std::string why;
  HMODULE module = LoadCodeModule(ToFsPath(file), &why);
  if (module == nullptr) {
    SetActivationProblem("The library " + Narrow(file) + " could not be loaded: " + why + ".");
    return CO_E_DLLNOTFOUND;
  }
  auto entry = reinterpret_cast<DllRegisterServerProc>(GetProcAddress(module, name));
  // Stays the result when the library loads but lacks the export, which tells that case from
  // CO_E_DLLNOTFOUND.
  HRESULT hr = E_NOTIMPL;
  if (entry == nullptr) {
    SetActivationProblem("The library " + Narrow(file) + " has no " + name + ".");
  } else {
    hr = entry();
    SetActivationProblem(FAILED(hr) ? std::string(name) + " of " + Narrow(file) + " failed."
                                    : std::string());
  }
  // Must come after the call has returned, because the export's code lives in the module. Both
  // branches reach this line, so the reference is given back with or without the export.
  FreeCodeModule(module);
  return hr;
}

}  // namespace platform

using platform::SetActivationProblem;

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
  if (progId == nullptr || clsid == nullptr) return E_INVALIDARG;
  std::u16string name = progId;
  // A version-independent ProgID names its current version.
  if (auto current = platform::ClassesDefault(name + u"\\CurVer")) name = *current;
  auto text = platform::ClassesDefault(name + u"\\CLSID");
  if (!text) {
    SetActivationProblem("The class " + platform::Narrow(progId) + " is not registered.");
    return REGDB_E_CLASSNOTREG;
  }
  // CLSIDFromString accepts the braced form only and answers E_INVALIDARG otherwise; callers here
  // get CO_E_CLASSSTRING instead, so a damaged entry differs from a null argument.
  if (FAILED(CLSIDFromString(text->c_str(), clsid))) {
    SetActivationProblem("The class " + platform::Narrow(progId) +
                         " is registered with a wrong class id.");
    return CO_E_CLASSSTRING;
  }
  return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  std::u16string clsidText = platform::FormatGuid(clsid);
  // Tests one bit, so a context that combines the in-process flag with others still passes.
  if ((context & CLSCTX_INPROC_SERVER) == 0) {
    SetActivationProblem("Only in-process servers can be started.");
    return REGDB_E_CLASSNOTREG;
  }
  auto file = platform::ClassesDefault(u"CLSID\\" + clsidText + u"\\InprocServer32");
  if (!file || file->empty()) {
    SetActivationProblem("The class " + platform::Narrow(clsidText) +
                         " has no InprocServer32 entry.");
    return REGDB_E_CLASSNOTREG;
  }
  HMODULE module = nullptr;
  {
    std::lock_guard lock(platform::g_serversMutex);
    // The key is the path text exactly as registered, so classes whose entries hold the same text
    // share one module. The lock ends with this block, and the library is loaded without it.
    auto found = platform::g_servers.find(*file);
    if (found != platform::g_servers.end()) module = found->second;
  }
  if (module == nullptr) {
    std::string why;
    module = platform::LoadCodeModule(platform::ToFsPath(*file), &why);
    if (module == nullptr) {
      SetActivationProblem("The library " + platform::Narrow(*file) + " of the class " +
                           platform::Narrow(clsidText) + " could not be loaded: " + why + ".");
      return CO_E_DLLNOTFOUND;
    }
    std::lock_guard lock(platform::g_serversMutex);
    platform::g_servers[*file] = module;
  }
  auto entry = reinterpret_cast<DllGetClassObjectProc>(GetProcAddress(module, "DllGetClassObject"));
  if (entry == nullptr) {
    SetActivationProblem("The library " + platform::Narrow(*file) +
                         " exports no DllGetClassObject.");
    return CO_E_ERRORINDLL;
  }
  HRESULT hr = entry(clsid, iid, object);
  SetActivationProblem(FAILED(hr)
                           ? "The library " + platform::Narrow(*file) +
                                 " gave no class factory for " + platform::Narrow(clsidText) + "."
                           : std::string());
  return hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  // The outer object goes to the factory unchecked; whether aggregation is accepted is the
  // factory's decision.
  hr = factory->CreateInstance(outer, iid, object);
  // Released before the result is tested, so that success and failure both give the factory
  // reference back.
  factory->Release();
  if (FAILED(hr))
    SetActivationProblem("The class factory of " + platform::Narrow(platform::FormatGuid(clsid)) +
                         " refused to create the object.");
  return hr;
}

void CoFreeUnusedLibraries() {
  // Held while the servers answer, and std::mutex is not recursive: a DllCanUnloadNow must not
  // start an activation on this thread.
  std::lock_guard lock(platform::g_serversMutex);
  for (auto it = platform::g_servers.begin(); it != platform::g_servers.end();) {
    auto canUnload =
        reinterpret_cast<DllCanUnloadNowProc>(GetProcAddress(it->second, "DllCanUnloadNow"));
    // Compares with S_OK instead of using SUCCEEDED, because S_FALSE is also a success code and
    // means "still in use". A server without the export stays loaded.
    if (canUnload != nullptr && canUnload() == S_OK) {
      platform::FreeCodeModule(it->second);
      it = platform::g_servers.erase(it);
    } else {
      ++it;
    }
  }
}

// Code libraries over dlopen: one CodeModule object per loaded file, counted loads.
#include "Platform/Win32/CodeModules.h"
#include "Platform/Win32/ModuleFiles.h"

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/HandleTable.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"

namespace platform {
namespace {

using DllMainProc = BOOL (*)(HINSTANCE, DWORD, LPVOID);

// Owns neither a load count nor the unloading: destroying the object leaves the library mapped, so
// whoever closes the handle must also call dlclose.
class CodeModule final : public KernelObject {
 public:
  CodeModule(void* library, std::filesystem::path file) : library(library), file(std::move(file)) {}
  void* const library;
  const std::filesystem::path file;
};

std::mutex g_modulesMutex;  // guards g_modules and every load count
struct Loaded {
  HMODULE handle = nullptr;
  int loads = 0;
};
// Keyed by the resolved path, so that two spellings of one file meet in the same entry.
std::map<std::filesystem::path, Loaded> g_modules;

std::shared_ptr<CodeModule> Find(HMODULE module) {
  return HandleTable::Instance().Get<CodeModule>(module);
}

}  // namespace

HMODULE LoadCodeModule(const std::filesystem::path& fileIn, std::string* error) {
  std::error_code ec;
  // Resolves links and dots: "/opt/x/../a.so" and "/opt/a.so" become one key. When that fails, the
  // path serves as it was given.
  std::filesystem::path file = std::filesystem::weakly_canonical(fileIn, ec);
  if (ec) file = fileIn;
  std::unique_lock lock(g_modulesMutex);
  auto found = g_modules.find(file);
  if (found != g_modules.end()) {
    // A repeated load only counts; DllMain is not called again.
    ++found->second.loads;
    return found->second.handle;
  }
  // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL keeps
  // the exports from resolving symbols of libraries loaded later.
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    if (error) *error = dlerror();
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  HMODULE handle = HandleTable::Instance().Insert(std::make_shared<CodeModule>(library, file));
  // Entered before DllMain runs, so a DllMain that loads its own file finds this entry instead of
  // starting a second attach.
  g_modules[file] = Loaded{handle, 1};
  lock.unlock();
  // DllMain runs outside the lock: it may load other libraries.
  if (auto dllMain = reinterpret_cast<DllMainProc>(dlsym(library, "DllMain"))) {
    if (!dllMain(handle, DLL_PROCESS_ATTACH, nullptr)) {
      {
        std::lock_guard relock(g_modulesMutex);
        g_modules.erase(file);
      }
      HandleTable::Instance().Close(handle);
      dlclose(library);
      if (error) *error = "its DllMain refused to attach";
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
  }
  return handle;
}

// After two loads the first call takes the count from 2 to 1 and returns; the second reaches 0,
// removes the entry and unloads.
BOOL FreeCodeModule(HMODULE module) {
  // This reference keeps the object alive after its handle is closed below, since dlclose still
  // needs its library pointer.
  auto object = Find(module);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard lock(g_modulesMutex);
    auto found = g_modules.find(object->file);
    if (found == g_modules.end()) return FALSE;
    if (--found->second.loads > 0) return TRUE;
    g_modules.erase(found);
  }
  // Runs with the mutex released, as on attach, and before dlclose, while the library's code is
  // still mapped.
  if (auto dllMain = reinterpret_cast<DllMainProc>(dlsym(object->library, "DllMain")))
    dllMain(module, DLL_PROCESS_DETACH, nullptr);
  HandleTable::Instance().Close(module);
  dlclose(object->library);
  return TRUE;
}

std::optional<std::filesystem::path> CodeModulePath(HMODULE module) {
  if (auto object = Find(module)) return object->file;
  return std::nullopt;
}

}  // namespace platform

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  auto object = platform::Find(module);
  if (!object || name == nullptr) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* symbol = dlsym(object->library, name);
  if (symbol == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  std::filesystem::path file;
  if (auto path = module ? platform::CodeModulePath(module) : std::nullopt) {
    file = *path;
  } else {
    // The program (null) or an object the loader mapped itself, named by its base address.
    return platform::LoadedObjectFileName(module, fileName, size);
  }
  if (fileName == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::u16string text = platform::FromFsPath(file).GetString();
  // One place is kept for the terminator: a path of 10 characters and size 5 give 4 characters, a
  // zero and the result 4.
  DWORD copied = static_cast<DWORD>(std::min<size_t>(text.size(), size - 1));
  std::copy_n(text.data(), copied, fileName);
  fileName[copied] = u'\0';
  // Zero is set on success too, because the length alone does not clearly tell a cut path from a
  // whole one.
  SetLastError(copied < text.size() ? ERROR_INSUFFICIENT_BUFFER : 0);
  return copied;
}

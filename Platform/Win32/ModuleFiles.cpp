// Module names through the dynamic loader; path forms through the file system.
#include "Platform/Win32/ModuleFiles.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/WinError.h"

namespace {

// Finds the file behind a module handle and copies its name out in UTF-16, and answers the long
// and short path calls. A handle is the object's load base as the dynamic loader reports it; null,
// or the program's own base, leads to the /proc/self/exe link instead. An empty path inside the
// file means failure, which the public call turns into a last error.
std::string ProgramPath() {
  std::string path(4096, '\0');
  ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return {};
  path.resize(static_cast<std::size_t>(length));
  return path;
}

std::string ModulePath(HMODULE module) {
  if (module == nullptr) return ProgramPath();
  Dl_info info{};
  // dladdr accepts an address anywhere inside an object, so the base is compared as well: only the
  // exact handle passes.
  if (::dladdr(module, &info) == 0 || info.dli_fbase != module || info.dli_fname == nullptr) {
    return {};
  }
  // The program itself is listed under its argv[0] or an empty name.
  if (info.dli_fname[0] == 0 || module == platform::ModuleOfAddress(nullptr)) return ProgramPath();
  char resolved[PATH_MAX];
  // When the path cannot be resolved, the loader's own name is returned. Either way the text is
  // copied into the string before the local buffer goes.
  return ::realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
}

// Serves both directions, since the path is returned unchanged once stat has found the file.
DWORD SamePathForm(LPCWSTR path, LPWSTR out, DWORD size) {
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::filesystem::path fsPath = platform::ToFsPath(path);
  struct stat info {};
  if (::stat(fsPath.c_str(), &info) != 0) {
    platform::SetLastErrorFromPathErrno(errno, fsPath);
    return 0;
  }
  std::size_t length = platform::StrLen16(path);
  // Too small a buffer yields the size with the terminator, success the length without it: a
  // 5-character path returns 6 for size 5, but 5 for size 6.
  if (out == nullptr || length + 1 > size) return static_cast<DWORD>(length + 1);
  std::copy(path, path + length + 1, out);
  return static_cast<DWORD>(length);
}

}  // namespace

namespace platform {

HMODULE ModuleOfAddress(const void* address) {
  if (address == nullptr) {
    // The program is the first object the dynamic loader lists.
    HMODULE program = nullptr;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
          *static_cast<HMODULE*>(data) = reinterpret_cast<HMODULE>(info->dlpi_addr);
          // A non-zero result ends the walk after the first object.
          return 1;
        },
        &program);
    return program;
  }
  Dl_info info{};
  if (::dladdr(address, &info) == 0) return nullptr;
  return info.dli_fbase;
}

}  // namespace platform

DWORD platform::LoadedObjectFileName(HMODULE module, LPWSTR fileName, DWORD size) {
  std::string path = ModulePath(module);
  if (path.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (fileName == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::u16string text = platform::Utf8ToUtf16(path);
  // A short buffer still gets a terminated prefix, and the result equals size: "/a/bc" with size 4
  // gives "/a/" and returns 4. A full copy always returns less than size.
  if (text.size() + 1 > size) {
    std::copy_n(text.begin(), size - 1, fileName);
    fileName[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::copy(text.begin(), text.end(), fileName);
  fileName[text.size()] = 0;
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(text.size());
}

DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD size) {
  return SamePathForm(shortPath, longPath, size);
}

DWORD GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD size) {
  return SamePathForm(longPath, shortPath, size);
}

#include "Platform/Win32/HandleTable.h"

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"

namespace platform {

HandleTable& HandleTable::Instance() {
  static HandleTable table;
  return table;
}

HANDLE HandleTable::Insert(std::shared_ptr<KernelObject> object) {
  std::lock_guard lock(m_objectsMutex);
  // Serials start high and step by 4 so that a handle is never null, -1, a small integer taken
  // for a descriptor, or a value handed out twice in a process's life.
  HANDLE handle = reinterpret_cast<HANDLE>(0x10000 + (++m_serial << 2));
  m_objects.emplace(handle, std::move(object));
  return handle;
}

std::shared_ptr<KernelObject> HandleTable::Find(HANDLE handle) {
  std::lock_guard lock(m_objectsMutex);
  auto it = m_objects.find(handle);
  return it == m_objects.end() ? nullptr : it->second;
}

bool HandleTable::Close(HANDLE handle) {
  return CloseIf(handle, [](const KernelObject&) { return true; });
}

}  // namespace platform

BOOL CloseHandle(HANDLE handle) {
  if (!platform::HandleTable::Instance().Close(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

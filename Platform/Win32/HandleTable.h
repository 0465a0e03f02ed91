// Stands in for the kernel's handle table: HANDLE values of files, find walks and (later) events,
// mutexes and processes are opaque tagged numbers that map to reference-counted objects. A closed,
// foreign or mistyped handle is refused (ERROR_INVALID_HANDLE), never dereferenced; an object stays
// alive while a call on another thread still uses it. Not provided: handle inheritance, duplication
// across processes.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "Platform/Win32/WinTypes.h"

namespace platform {

// Base of every object a HANDLE refers to. Its destructor releases the underlying resource.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

class HandleTable {
 public:
  static HandleTable& Instance();

  // A new handle for |object|; never null nor INVALID_HANDLE_VALUE.
  HANDLE Insert(std::shared_ptr<KernelObject> object);

  // The object of |handle| when it is live and of type T; null otherwise (the caller reports
  // ERROR_INVALID_HANDLE).
  template <typename T>
  std::shared_ptr<T> Get(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(Find(handle));
  }

  // Removes |handle|; false when it was not live (or not of type T). The object goes once the
  // last call using it returns.
  bool Close(HANDLE handle);
  template <typename T>
  bool CloseAs(HANDLE handle) {
    return CloseIf(handle, [](const KernelObject& object) {
      return dynamic_cast<const T*>(&object) != nullptr;
    });
  }

 private:
  std::shared_ptr<KernelObject> Find(HANDLE handle);
  template <typename Pred>
  bool CloseIf(HANDLE handle, Pred pred) {
    // The object may release an outside resource in its destructor: let that run unlocked.
    std::shared_ptr<KernelObject> object;
    {
      std::lock_guard lock(m_objectsMutex);
      auto it = m_objects.find(handle);
      if (it == m_objects.end() || !pred(*it->second)) return false;
      object = std::move(it->second);
      m_objects.erase(it);
    }
    return true;
  }

  std::mutex m_objectsMutex;  // guards m_objects and m_serial
  std::unordered_map<HANDLE, std::shared_ptr<KernelObject>> m_objects;
  std::uintptr_t m_serial = 0;
};

}  // namespace platform

// FALSE with ERROR_INVALID_HANDLE for a handle that is not open.
BOOL CloseHandle(HANDLE handle);

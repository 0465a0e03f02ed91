// Stands in for the kernel's waitable objects that programs share by name (synchapi.h): named
// mutexes, events and the one wait call over them and over started processes.
//
// A named mutex is a lock file "mutex-<name>" in the per-user runtime folder held with flock: it
// "exists" while some process holds it, and it is let go when its holder closes it or ends,
// however it ends. A named event is an auto-reset POSIX named semaphore of mode 0600 whose name
// is tied to the user and the runtime folder, so that test roots never meet; like a Windows event
// it lives while any process has a handle to it, and no longer. Both are reachable
// only by processes of the same user; security descriptors are accepted and not looked into.
// Not provided: manual-reset named events, mutex recursion, WaitForMultipleObjects, abandoned-mutex
// results.
#pragma once

#include <string>

#include "Platform/Win32/HandleTable.h"
#include "Platform/Win32/WinTypes.h"

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD READ_CONTROL = 0x00020000;
inline constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
inline constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;

struct SECURITY_ATTRIBUTES {
  DWORD nLength = sizeof(SECURITY_ATTRIBUTES);
  void* lpSecurityDescriptor = nullptr;
  BOOL bInheritHandle = FALSE;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Accepted and not looked into: access to named objects is always "same user".
struct SECURITY_DESCRIPTOR {
  DWORD revision = 0;
};
inline constexpr DWORD SECURITY_DESCRIPTOR_REVISION = 1;
BOOL InitializeSecurityDescriptor(SECURITY_DESCRIPTOR* descriptor, DWORD revision);
BOOL SetSecurityDescriptorDacl(SECURITY_DESCRIPTOR* descriptor, BOOL present, void* dacl,
                               BOOL defaulted);

namespace platform {

// Base of every handle object a thread can wait for.
class WaitableObject : public KernelObject {
 public:
  // WAIT_OBJECT_0 when signalled (or acquired) within |timeoutMs| (INFINITE: no limit), else
  // WAIT_TIMEOUT; WAIT_FAILED with the last error set on a failure.
  virtual DWORD Wait(DWORD timeoutMs) = 0;
};

// The lock file of a named mutex and the semaphore name of a named event (exposed for tests).
std::string NamedMutexFile(std::u16string_view name);
// "<runtime folder>/<prefix><name as a safe file name>"; empty without a runtime folder.
std::string RuntimeObjectFile(const std::string& prefix, std::u16string_view name);
std::string NamedEventSemaphore(std::u16string_view name);

}  // namespace platform

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);

// A named mutex; |initialOwner| takes it at once when nobody holds it. When another process or
// handle holds it, the handle is returned anyway, not owning it, with ERROR_ALREADY_EXISTS, so a
// caller can tell that it runs a second time. Null with the last error on failure (an unnamed
// mutex is ERROR_NOT_SUPPORTED).
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
// A handle to the named mutex while somebody holds it; null with ERROR_FILE_NOT_FOUND when nobody
// does (a mutex that is created but not held is not told apart from none).
HANDLE OpenMutexW(DWORD access, BOOL inheritHandle, LPCWSTR name);
// FALSE with ERROR_NOT_OWNER when this handle does not hold it.
BOOL ReleaseMutex(HANDLE mutex);

// Auto-reset events only when named (a named manual-reset event is ERROR_NOT_SUPPORTED); an
// existing named event is opened with ERROR_ALREADY_EXISTS. Null with the last error on failure.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                    LPCWSTR name);
// Null with ERROR_FILE_NOT_FOUND when no event of that name exists for this user.
HANDLE OpenEventW(DWORD access, BOOL inheritHandle, LPCWSTR name);
// Signals the event; a signal that no waiter has taken yet is not counted twice.
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

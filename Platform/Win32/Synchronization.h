// Stands in for the kernel's waitable objects and events (synchapi.h): WaitForSingleObject on
// any waitable handle (events, threads, processes, named mutexes), and events made by
// CreateEventW. Events inside a process are condition-variable events; a named event is a POSIX
// named semaphore of mode 0600 (so only processes of the same user open it), auto-reset only, its
// name tied to the runtime folder so that test roots never meet. Like a Windows event it lives
// while any process has a handle to it, and no longer (a lock file "event-<hex>" in the runtime
// folder counts the holders). Not provided: WaitForMultipleObjects, semaphores as such, security
// descriptors beyond "same user", named manual-reset events (ERROR_NOT_SUPPORTED), PulseEvent.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "Platform/Win32/HandleTable.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"
#include "Platform/Win32/WinTypes.h"

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
// The exit code of a thread or process that has not ended.
inline constexpr DWORD STILL_ACTIVE = 259;

struct SECURITY_ATTRIBUTES {
  DWORD nLength = sizeof(SECURITY_ATTRIBUTES);
  void* lpSecurityDescriptor = nullptr;
  BOOL bInheritHandle = FALSE;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Security descriptors are accepted and not looked into: access is always "same user".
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
  // WAIT_OBJECT_0 when signalled within |timeoutMs| (INFINITE: no limit), else WAIT_TIMEOUT;
  // WAIT_FAILED with the last error set on a failure.
  virtual DWORD Wait(DWORD timeoutMs) = 0;
};

// A waitable object signalled once, when what it stands for (a thread, a process) ends, with
// that end's exit code.
class EndingObject : public WaitableObject {
 public:
  static constexpr DWORD kStillActive = STILL_ACTIVE;
  DWORD Wait(DWORD timeoutMs) override;
  // Records the exit code and wakes every waiter; only the first end counts.
  void End(DWORD exitCode);
  // kStillActive until the end.
  DWORD ExitCode();

 private:
  std::mutex m_endMutex;  // guards m_exitCode and m_ended
  std::condition_variable m_endedChanged;
  DWORD m_exitCode = kStillActive;
  bool m_ended = false;
};

// GetExitCodeThread and GetExitCodeProcess: the exit code of the handle's object of type T.
template <class T>
BOOL GetEndingExitCode(HANDLE handle, LPDWORD exitCode) {
  auto object = HandleTable::Instance().Get<T>(handle);
  if (!object || exitCode == nullptr) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = object->ExitCode();
  return TRUE;
}

}  // namespace platform

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);

// Null with the last error on failure; an existing named event is opened (ERROR_ALREADY_EXISTS
// set, its kind and state kept).
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                    LPCWSTR name);
inline constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD READ_CONTROL = 0x00020000;
inline constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;
// Null with ERROR_FILE_NOT_FOUND when no event of that name exists for this user.
HANDLE OpenEventW(DWORD access, BOOL inheritHandle, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

namespace platform {
// The semaphore name a named event gets ("/tamber-<uid>-<hash of runtime folder and name>").
std::string NamedEventSemaphoreName(std::u16string_view name);
// "<runtime folder>/<prefix><name's UTF-8 bytes in hexadecimal>", so that any name is a safe file
// name and two names never share a file; empty without a runtime folder.
std::string RuntimeObjectFile(const std::string& prefix, std::u16string_view name);
}  // namespace platform

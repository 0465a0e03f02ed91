// The listening thread of the request pipe: one pipe instance, one client at a time. A client's
// request is every message it writes until it closes its end, joined; it goes to the hidden
// window as a heap copy that the handler frees. Nothing is ever written back.
//
// A client has kClientTimeOutMs from its connection to send its request and close its end; one
// that is silent for longer is dropped, so that it holds the requests queued behind it for no
// longer than that. Waiting for its messages looks at the pipe (PeekNamedPipe) every kPollMs
// instead of blocking in a read that only the client could end.
//
// Stopping: StopListeningThread cancels the pipe's wait and joins the thread, which never touches
// the add-in object once it has been asked to stop. The pipe handle and the stop request of each
// add-in object live here, guarded by g_listenersMutex, so that a stop that comes before the
// thread has made its pipe is not lost.
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/NamedPipes.h"
#include "Platform/Win32/Synchronization.h"
#include "Platform/Win32/Threads.h"
#include "Platform/Win32/WinError.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/RequestText.h"

namespace {

constexpr std::chrono::milliseconds kClientTimeOutMs{500};
constexpr std::chrono::milliseconds kPollMs{10};
// After a failed wait the instance is replaced; this pause keeps an error that persists (no
// descriptors left, say) from spinning.
constexpr std::chrono::milliseconds kRenewPauseMs{1000};

struct LISTENER_SLOT {
  HANDLE hPipe = nullptr;
  bool bStop = false;
};
std::mutex g_listenersMutex;  // guards g_listeners
std::map<const CConnect*, LISTENER_SLOT> g_listeners;

HANDLE CreateRequestPipe() {
  return CreateNamedPipeW(kRequestPipeName, PIPE_ACCESS_DUPLEX,
                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                          PIPE_UNLIMITED_INSTANCES, 512, 512, 0, nullptr);
}

// Publishes the pipe of |pConnect|'s thread; false (pipe closed) when a stop came first.
bool PublishPipe(const CConnect* pConnect, HANDLE hPipe) {
  std::lock_guard lock(g_listenersMutex);
  LISTENER_SLOT& slot = g_listeners[pConnect];
  if (slot.bStop) {
    CloseHandle(hPipe);
    return false;
  }
  slot.hPipe = hPipe;
  return true;
}

void UnpublishPipe(const CConnect* pConnect) {
  std::lock_guard lock(g_listenersMutex);
  auto it = g_listeners.find(pConnect);
  if (it != g_listeners.end()) it->second.hPipe = nullptr;
}

bool StopRequested(const CConnect* pConnect) {
  std::lock_guard lock(g_listenersMutex);
  auto it = g_listeners.find(pConnect);
  return it != g_listeners.end() && it->second.bStop;
}

// Pauses for kRenewPauseMs, or less when a stop comes; false when it did.
bool PauseUnlessStopped(const CConnect* pConnect) {
  const auto deadline = std::chrono::steady_clock::now() + kRenewPauseMs;
  while (std::chrono::steady_clock::now() < deadline) {
    if (StopRequested(pConnect)) return false;
    std::this_thread::sleep_for(kPollMs);
  }
  return !StopRequested(pConnect);
}

// Closes the failing instance |hPipe| and makes and publishes a new one, pausing before each try;
// nullptr when a stop came first.
HANDLE RenewPipe(const CConnect* pConnect, HANDLE hPipe, LOGGER::CBWFuncLog& log) {
  UnpublishPipe(pConnect);
  CloseHandle(hPipe);
  for (;;) {
    if (!PauseUnlessStopped(pConnect)) return nullptr;
    HANDLE hNew = CreateRequestPipe();
    if (hNew == INVALID_HANDLE_VALUE) {
      BWLOG_CONDITION(log, u"CreatePipe failed", LOGGER::SEVERITY_FAILURE);
      log.LogFormat(u"GetLastError() = %d", static_cast<int>(GetLastError()));
      continue;
    }
    return PublishPipe(pConnect, hNew) ? hNew : nullptr;
  }
}

enum class ReadResult { Complete, Refused, Aborted };
enum class WaitResult { Readable, TimedOut, Aborted };

// Waits until the client's next message is there or its end is closed (a read then says so),
// but not past |deadline|.
WaitResult AwaitClient(HANDLE hPipe, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    DWORD dwAvailable = 0;
    if (!PeekNamedPipe(hPipe, nullptr, 0, nullptr, &dwAvailable, nullptr))
      return GetLastError() == ERROR_OPERATION_ABORTED ? WaitResult::Aborted : WaitResult::Readable;
    if (dwAvailable > 0) return WaitResult::Readable;
    if (std::chrono::steady_clock::now() >= deadline) return WaitResult::TimedOut;
    std::this_thread::sleep_for(kPollMs);
  }
}

// Reads the connected client's messages until it closes its end. A message cut by the buffer, a
// request that grows past the limit, or one not ended within the client's time limit refuses the
// whole request: half a request is never one.
ReadResult ReadRequest(HANDLE hPipe, std::u16string& strRequest, LOGGER::CBWFuncLog& log) {
  char buffer[kMaxRequestBytes];
  const auto deadline = std::chrono::steady_clock::now() + kClientTimeOutMs;
  for (;;) {
    const WaitResult wait = AwaitClient(hPipe, deadline);
    if (wait == WaitResult::Aborted) return ReadResult::Aborted;
    if (wait == WaitResult::TimedOut) {
      BWLOG_CONDITION(log, u"client did not end its request in time: dropped",
                      LOGGER::SEVERITY_FAILURE);
      return ReadResult::Refused;
    }
    DWORD dwRead = 0;
    if (!ReadFile(hPipe, buffer, sizeof(buffer), &dwRead, nullptr)) {
      const DWORD dwError = GetLastError();
      if (dwError == ERROR_OPERATION_ABORTED) return ReadResult::Aborted;
      if (dwError == ERROR_MORE_DATA) {
        BWLOG_CONDITION(log, u"request longer than the pipe's message size",
                        LOGGER::SEVERITY_FAILURE);
        return ReadResult::Refused;
      }
      // The client closed its end: the request is complete.
      return ReadResult::Complete;
    }
    if (dwRead == 0) return ReadResult::Complete;
    if (!AppendRequestMessage(strRequest, buffer, dwRead)) {
      BWLOG_CONDITION(log, u"request longer than the pipe's message size",
                      LOGGER::SEVERITY_FAILURE);
      return ReadResult::Refused;
    }
  }
}

}  // namespace

DWORD ListeningThread(LPVOID pVoid) {
  LOGGER::CBWFuncLog log(u"ListeningThread");
  auto* pConnect = static_cast<CConnect*>(pVoid);
  if (pConnect == nullptr) {
    BWLOG_CONDITION(log, u"NULL == pVoid", LOGGER::SEVERITY_FAILURE);
    log.LogReturn(0);
    return 0;
  }
  const HWND hWndHidden = pConnect->m_hWndHidden;
  HANDLE hPipe = CreateRequestPipe();
  if (hPipe == INVALID_HANDLE_VALUE) {
    std::printf("CreatePipe failed\n");
    std::fflush(stdout);
    BWLOG_CONDITION(log, u"CreatePipe failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"GetLastError() = %d", static_cast<int>(GetLastError()));
    return 0;
  }
  if (!PublishPipe(pConnect, hPipe)) return 1;
  bool bStopped = false;
  while (!bStopped) {
    if (!ConnectNamedPipe(hPipe, nullptr)) {
      const DWORD dwError = GetLastError();
      if (dwError == ERROR_OPERATION_ABORTED) break;
      if (dwError == ERROR_ACCESS_DENIED) {
        BWLOG_CONDITION(log, u"client of another user refused", LOGGER::SEVERITY_FAILURE);
        continue;
      }
      if (dwError != ERROR_PIPE_CONNECTED) {
        // Waiting again on the same failing instance could spin: a new instance takes its place.
        BWLOG_CONDITION(log, u"ConnectNamedPipe failed", LOGGER::SEVERITY_FAILURE);
        log.LogFormat(u"GetLastError() = %d", static_cast<int>(dwError));
        hPipe = RenewPipe(pConnect, hPipe, log);
        if (hPipe == nullptr) {
          log.LogReturn(1);
          return 1;
        }
        continue;
      }
    }
    std::u16string strRequest;
    const ReadResult result = ReadRequest(hPipe, strRequest, log);
    FlushFileBuffers(hPipe);
    DisconnectNamedPipe(hPipe);
    if (result == ReadResult::Aborted) bStopped = true;
    if (result != ReadResult::Complete) continue;
    auto* pszCopy = new char16_t[strRequest.size() + 1];
    std::char_traits<char16_t>::copy(pszCopy, strRequest.c_str(), strRequest.size() + 1);
    if (!PostMessageW(hWndHidden, WM_OUTLOOK_REQUEST, reinterpret_cast<WPARAM>(pszCopy), 0)) {
      BWLOG_CONDITION(log, u"PostMessage failed", LOGGER::SEVERITY_FAILURE);
      delete[] pszCopy;
    }
  }
  UnpublishPipe(pConnect);
  CloseHandle(hPipe);
  log.LogReturn(1);
  return 1;
}

void CConnect::StartListeningThread() {
  LOGGER::CBWFuncLog log(u"CConnect::StartListeningThread");
  // Under the lock, so that a thread is either started before disconnection stops it, or not at
  // all (disconnection sets the flag before it stops the listener).
  std::lock_guard lock(m_listeningThreadLock);
  if (m_bDisconnecting || m_hListeningThread) return;
  m_hListeningThread = CreateThread(nullptr, 0, &ListeningThread, this, 0, nullptr);
  if (m_hListeningThread) {
    log.WriteLog(CString(u"if( m_hListeningThread )"));
    SetThreadPriority(m_hListeningThread, THREAD_PRIORITY_LOWEST);
  }
}

void CConnect::StopListeningThread() {
  LOGGER::CBWFuncLog log(u"CConnect::StopListeningThread");
  {
    std::lock_guard lock(g_listenersMutex);
    LISTENER_SLOT& slot = g_listeners[this];
    slot.bStop = true;
    if (slot.hPipe) CancelIoEx(slot.hPipe, nullptr);
  }
  HANDLE hThread = nullptr;
  {
    std::lock_guard lock(m_listeningThreadLock);
    hThread = std::exchange(m_hListeningThread, nullptr);
  }
  if (hThread) {
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
  }
  std::lock_guard lock(g_listenersMutex);
  g_listeners.erase(this);
}

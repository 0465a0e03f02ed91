// Stands in for WM_COPYDATA sent to a window of another process. The window manager here reaches
// only the windows of its own process, so a program that takes copy-data messages from its later
// instances opens a channel under a name of its own: an AF_UNIX socket in the per-user runtime
// folder (mode 0600, peers of another user refused by their credentials). A sender's message is
// handed to the window with SendMessageW on the window's own thread, and the window's answer goes
// back to the sender, so the send is synchronous as on Windows; unlike SendMessage it is bounded
// by the sender's time-out.
// Not provided: payloads above 64 KiB, windows found by handle across processes.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Win32/WinUser.h"

namespace platform {

class CopyDataListener {
 public:
  // Listens under |name| and delivers to |hwnd|. IsListening tells whether that worked (a live
  // listener of the same name keeps its name: a second one fails).
  CopyDataListener(std::u16string_view name, HWND hwnd);
  // Stops listening; a message being delivered is finished first.
  ~CopyDataListener();
  CopyDataListener(const CopyDataListener&) = delete;
  CopyDataListener& operator=(const CopyDataListener&) = delete;

  bool IsListening() const { return m_fd >= 0; }

 private:
  void Serve();

  HWND m_hwnd;
  std::string m_path;
  int m_fd = -1;
  int m_wakePipe[2] = {-1, -1};
  std::thread m_thread;
};

// Sends WM_COPYDATA {dwData, data} to the window listening under |name| and waits up to
// |timeoutMs| for its answer. False when nobody listens, the peer is not of this user, or the
// answer does not come in time; |result| then stays unchanged.
bool SendCopyData(std::u16string_view name, ULONG_PTR dwData, const std::vector<BYTE>& data,
                  DWORD timeoutMs, LRESULT* result);

}  // namespace platform

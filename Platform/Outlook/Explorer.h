// Stands in for the mail client's explorer window (_Explorer) and its Close event: sinks advised
// on the explorer hear Close once when the explorer closes (the user closing the main window, or
// the host program's "close the explorer" command). The sinks are called on the closing thread,
// outside the explorer's lock, so a sink may unadvise itself. Not provided: the window itself,
// selection, views, command bars (they come with the toolbar).
#pragma once

#include <map>
#include <mutex>

#include "Platform/Com/Unknown.h"
#include "Platform/Outlook/OutlookConstants.h"

namespace platform::outlook {

inline constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200u);

// The explorer's events the system listens to.
struct ExplorerEvents : IUnknown {
  virtual void Close() = 0;
};

class Explorer final : public ComObject<IUnknown> {
 public:
  // Holds a reference to `sink` until Unadvise (or the explorer goes). E_POINTER for null
  // arguments.
  HRESULT Advise(ExplorerEvents* sink, DWORD* cookie);
  // CONNECT_E_NOCONNECTION for a cookie that is not advised.
  HRESULT Unadvise(DWORD cookie);
  // Closes the explorer: every sink advised at that moment hears Close once; they stay advised
  // until they unadvise. A second Close does nothing.
  void Close();
  bool IsClosed() const;

 protected:
  bool Implements(REFIID iid) const override { return iid == IID__Explorer; }

 private:
  mutable std::mutex m_sinksLock;  // guards the three members below
  std::map<DWORD, ComPtr<ExplorerEvents>> m_sinks;
  DWORD m_nextCookie = 1;
  bool m_closed = false;
};

}  // namespace platform::outlook

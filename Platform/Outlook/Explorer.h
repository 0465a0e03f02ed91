// Stands in for the mail client's explorer window (_Explorer): its window handle (IOleWindow's
// GetWindow), its command bars (Platform/Office/CommandBarObjects.h) and its Close event, raised
// through its connection point for ExplorerEvents (dispatch identifier 61448, no arguments) to
// dispatch sinks. The sinks hear Close once, on the closing thread, outside any lock, so a sink
// may unadvise itself. Not provided: selection, views, inspectors, other explorer events.
#pragma once

#include <memory>
#include <mutex>

#include "Platform/Com/ConnectionPoint.h"
#include "Platform/Com/DispatchObject.h"
#include "Platform/Office/CommandBarObjects.h"
#include "Platform/Outlook/OutlookConstants.h"
#include "Platform/Win32/WinUser.h"

namespace platform::outlook {

// The explorer's Close event on ExplorerEvents.
inline constexpr DISPID DISPID_ExplorerClose = 61448;

inline constexpr IID IID_IOleWindow = {
    0x00000114, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class Explorer final : public DispatchObject<IDispatch> {
 public:
  // The explorer's events through a connection-point container (IID_IConnectionPointContainer).
  HRESULT QueryInterface(REFIID iid, void** object) override;
  // The explorer's top-level window; E_FAIL while the host gave it none.
  HRESULT GetWindow(HWND* window);
  void SetWindow(HWND window);
  HRESULT get_CommandBars(Office::CommandBars** bars);
  office::CommandBarsObject& Bars() { return *m_bars.get(); }
  // Closes the explorer: every sink advised at that moment hears Close once; they stay advised
  // until they unadvise. A second Close does nothing.
  void Close();
  bool IsClosed() const;
  size_t AdvisedSinks() const { return m_closeSinks->Count(); }

 protected:
  bool Implements(REFIID iid) const override {
    return iid == IID_IDispatch || iid == IID__Explorer || iid == IID_IOleWindow;
  }

 private:
  mutable std::mutex m_stateLock;  // guards m_closed and m_window
  bool m_closed = false;
  HWND m_window = nullptr;
  std::shared_ptr<ConnectionPointList> m_closeSinks = std::make_shared<ConnectionPointList>();
  ComPtr<office::CommandBarsObject> m_bars = MakeCom<office::CommandBarsObject>();
};

}  // namespace platform::outlook

/*
 * Keeps the window handle and closed flag under one lock, and calls the command bars and event
 * sinks only after releasing it.
 */
#include "Platform/Outlook/Explorer.h"

namespace platform::outlook {

HRESULT Explorer::QueryInterface(REFIID iid, void** object) {
  if (object != nullptr && iid == IID_IConnectionPointContainer) {
    *object = MakeConnectionPointContainer(this, IID_ExplorerEvents, m_closeSinks);
    return S_OK;
  }
  return DispatchObject::QueryInterface(iid, object);
}

HRESULT Explorer::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  std::lock_guard guard(m_stateLock);
  *window = m_window;
  return m_window ? S_OK : E_FAIL;
}

void Explorer::SetWindow(HWND window) {
  {
    std::lock_guard guard(m_stateLock);
    m_window = window;
  }
  // The bars are told outside m_stateLock, so that lock is never held during their work.
  m_bars->SetHostWindow(window);
}

HRESULT Explorer::get_CommandBars(Office::CommandBars** bars) {
  if (bars == nullptr) return E_POINTER;
  *bars = ComPtr<office::CommandBarsObject>(m_bars).Detach();
  return S_OK;
}

void Explorer::Close() {
  {
    std::lock_guard guard(m_stateLock);
    if (m_closed) return;
    // Set before the event is raised: a sink that calls Close again returns at once, and one that
    // calls IsClosed gets true without deadlocking on the non-recursive mutex.
    m_closed = true;
  }
  m_closeSinks->Raise(DISPID_ExplorerClose, nullptr);
}

bool Explorer::IsClosed() const {
  std::lock_guard guard(m_stateLock);
  return m_closed;
}

}  // namespace platform::outlook

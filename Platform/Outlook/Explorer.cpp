#include "Platform/Outlook/Explorer.h"

namespace platform::outlook {

HRESULT Explorer::Advise(ExplorerEvents* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  std::lock_guard guard(m_sinksLock);
  *cookie = m_nextCookie++;
  m_sinks.emplace(*cookie, ComPtr<ExplorerEvents>::Share(sink));
  return S_OK;
}

HRESULT Explorer::Unadvise(DWORD cookie) {
  ComPtr<ExplorerEvents> released;  // let go after the lock: the sink may call back
  std::lock_guard guard(m_sinksLock);
  auto found = m_sinks.find(cookie);
  if (found == m_sinks.end()) return CONNECT_E_NOCONNECTION;
  released = std::move(found->second);
  m_sinks.erase(found);
  return S_OK;
}

void Explorer::Close() {
  std::map<DWORD, ComPtr<ExplorerEvents>> sinks;  // a copy: sinks unadvise from Close
  {
    std::lock_guard guard(m_sinksLock);
    if (m_closed) return;
    m_closed = true;
    sinks = m_sinks;
  }
  for (auto& [cookie, sink] : sinks) sink->Close();
}

bool Explorer::IsClosed() const {
  std::lock_guard guard(m_sinksLock);
  return m_closed;
}

}  // namespace platform::outlook

// Stands in for COM's connection points (ocidl.h): an event source answers
// IConnectionPointContainer, finds the connection point of one event interface, and advises sinks
// on it with a cookie. ConnectionPointList is the stand-in objects' helper that keeps the sinks of
// one event interface and calls them. Not provided: EnumConnectionPoints, EnumConnections.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Com/Dispatch.h"

inline constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200u);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202u);

inline constexpr IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr IID IID_IConnectionPoint = {
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

struct IConnectionPoint : IUnknown {
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  // Holds a reference to the sink's IDispatch until Unadvise (CONNECT_E_CANNOTCONNECT when the
  // sink answers no IDispatch).
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  // CONNECT_E_NOCONNECTION for a cookie that is not advised.
  virtual HRESULT Unadvise(DWORD cookie) = 0;
};

struct IConnectionPointContainer : IUnknown {
  // CONNECT_E_NOCONNECTION for an event interface the source does not raise.
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;
};

namespace platform {

// The sinks of one event interface of one source. Thread-safe; events are raised outside the lock
// so that a sink may unadvise itself while it is called.
class ConnectionPointList {
 public:
  ConnectionPointList() = default;
  ~ConnectionPointList();  // releases the sinks still advised
  ConnectionPointList(const ConnectionPointList&) = delete;
  ConnectionPointList& operator=(const ConnectionPointList&) = delete;

  HRESULT Advise(IUnknown* sink, DWORD* cookie);
  HRESULT Unadvise(DWORD cookie);
  // Calls Invoke(id, ...) with |params| on every sink advised at this moment.
  void Raise(DISPID id, DISPPARAMS* params);
  size_t Count() const;

 private:
  mutable std::mutex m_sinksLock;       // guards m_sinks and m_nextCookie
  std::map<DWORD, IDispatch*> m_sinks;  // each holds one reference
  DWORD m_nextCookie = 1;
};

// A connection-point container for one event interface over |sinks| (a tear-off: it holds
// |owner| alive, and answers QueryInterface for IUnknown and IConnectionPointContainer only).
// The stand-in objects return it from their QueryInterface for IID_IConnectionPointContainer.
IConnectionPointContainer* MakeConnectionPointContainer(IUnknown* owner, const IID& eventInterface,
                                                        std::shared_ptr<ConnectionPointList> sinks);

}  // namespace platform

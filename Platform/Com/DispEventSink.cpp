// A dispatch sink that hands events to its owner's handler.
#include "Platform/Com/DispEventSink.h"

namespace platform {
namespace {

// The connection point of |eventInterface| on |source|, or null with the failing result.
HRESULT FindPoint(IUnknown* source, const IID& eventInterface, IConnectionPoint** point) {
  *point = nullptr;
  if (source == nullptr) return E_POINTER;
  IConnectionPointContainer* container = nullptr;
  HRESULT hr =
      source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  if (FAILED(hr)) return hr;
  hr = container->FindConnectionPoint(eventInterface, point);
  // Released whether or not the point was found. A found point carries its own references to the
  // owner and the sink list, so it does not need the container.
  container->Release();
  return hr;
}

}  // namespace

DispEventSink::DispEventSink(const IID& eventInterface, Handler handler)
    : m_eventInterface(eventInterface), m_handler(std::move(handler)) {}

DispEventSink::~DispEventSink() = default;

HRESULT DispEventSink::DispEventAdvise(IUnknown* source) {
  IConnectionPoint* point = nullptr;
  HRESULT hr = FindPoint(source, m_eventInterface, &point);
  if (FAILED(hr)) return hr;
  DWORD cookie = kNotAdvised;
  hr = point->Advise(static_cast<IDispatch*>(this), &cookie);
  point->Release();
  // Stored only on success: a failed Advise leaves the earlier cookie as it was.
  if (SUCCEEDED(hr)) m_dwEventCookie = cookie;
  return hr;
}

HRESULT DispEventSink::DispEventUnadvise(IUnknown* source) {
  // Makes a repeated unadvise end here, without asking the source. It also keeps the marker value
  // from being passed on as if it were a cookie.
  if (m_dwEventCookie == kNotAdvised) return CONNECT_E_NOCONNECTION;
  IConnectionPoint* point = nullptr;
  HRESULT hr = FindPoint(source, m_eventInterface, &point);
  if (SUCCEEDED(hr)) {
    hr = point->Unadvise(m_dwEventCookie);
    point->Release();
  }
  m_dwEventCookie = kNotAdvised;
  return hr;
}

HRESULT DispEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                              EXCEPINFO*, UINT*) {
  // Empty after DropHandler. Calling an empty std::function throws, so the late event is answered
  // with a result code instead.
  if (!m_handler) return DISP_E_MEMBERNOTFOUND;
  return m_handler(id, params);
}

bool DispEventSink::Implements(REFIID iid) const {
  // Sources may ask for the event interface itself rather than IDispatch; both lead to the same
  // Invoke.
  return iid == IID_IDispatch || iid == m_eventInterface;
}

}  // namespace platform

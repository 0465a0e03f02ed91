// Stands in for ATL's IDispEventSimpleImpl: one dispatch sink of an object for one event
// interface of one source. Invoke hands the event's dispatch identifier and arguments to the
// owner's handler; DispEventAdvise and DispEventUnadvise find the source's connection point for
// the interface. The cookie is 0xFEFEFEFE while the sink is not advised. The sink holds no
// reference on its owner: the owner keeps the sink and unadvises it before it goes.
#pragma once

#include <functional>

#include "Platform/Com/ConnectionPoint.h"
#include "Platform/Com/DispatchObject.h"

namespace platform {

class DispEventSink final : public DispatchObject<IDispatch> {
 public:
  static constexpr DWORD kNotAdvised = 0xFEFEFEFE;
  // Answers the event with the arguments as Automation passes them (last argument first).
  using Handler = std::function<HRESULT(DISPID id, DISPPARAMS* params)>;

  DispEventSink(const IID& eventInterface, Handler handler);
  ~DispEventSink() override;

  HRESULT DispEventAdvise(IUnknown* source);
  // Unadvises from |source| and sets the cookie back to kNotAdvised, whatever the source answers.
  HRESULT DispEventUnadvise(IUnknown* source);
  DWORD Cookie() const { return m_dwEventCookie; }
  // The owner is going: later events (from a source it could not unadvise) do nothing.
  void DropHandler() { m_handler = nullptr; }
  void SetCookie(DWORD cookie) { m_dwEventCookie = cookie; }

  HRESULT Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

 protected:
  bool Implements(REFIID iid) const override;

 private:
  IID m_eventInterface;
  Handler m_handler;
  DWORD m_dwEventCookie = kNotAdvised;
};

}  // namespace platform

// The add-in object's event-sink map: a dispatch sink per identifier, routed to the handlers.
// Nothing thrown by a handler reaches the mail client.
#include "Platform/Logging/BWLog.h"
#include "Platform/Outlook/Explorer.h"
#include "TamberAddIn/AddInLog.h"
#include "TamberAddIn/Connect.h"

namespace {

constexpr int kExplorerSinkId = 13;

using ClickHandler = void (CConnect::*)(IDispatch*, VARIANT_BOOL*);

// Serves both as the check of an identifier when advising and as the route of a click. Null means
// no button has that number, which includes the explorer's 13, so callers test for that one first.
ClickHandler ClickHandlerOf(int nSinkId) {
  switch (nSinkId) {
    case 1:
      return &CConnect::OnClickStatus;
    case 2:
      return &CConnect::OnClickArchiveNow;
    case 3:
      return &CConnect::OnClickAutoArchive;
    case 4:
      return &CConnect::OnClickPause;
    case 5:
      return &CConnect::OnClickOptions;
    case 6:
      return &CConnect::OnClickSearch;
    case 7:
      return &CConnect::OnClickTimeline;
    case 8:
      return &CConnect::OnClickContents;
    case 9:
      return &CConnect::OnClickAbout;
    case 11:
      return &CConnect::OnClickSupport;
    default:
      return nullptr;
  }
}

}  // namespace

HRESULT CConnect::DispEventAdvise(int nSinkId, IUnknown* pSource) {
  bool explorer = nSinkId == kExplorerSinkId;
  if (!explorer && ClickHandlerOf(nSinkId) == nullptr) return E_INVALIDARG;
  // Only 1 to 9, 11 and 13 get this far, so the cast never sees a negative number.
  auto& sink = m_eventSinks[static_cast<size_t>(nSinkId)];
  if (!sink) {
    const IID& events =
        explorer ? platform::outlook::IID_ExplorerEvents : Office::DIID__CommandBarButtonEvents;
    // Made at the first advise and reused afterwards. The lambda holds a bare pointer to this
    // object, so no event may arrive once the object is gone.
    sink = platform::MakeCom<platform::DispEventSink>(
        events, [this, nSinkId](DISPID dispid, DISPPARAMS* pParams) {
          return OnSinkEvent(nSinkId, dispid, pParams);
        });
  }
  return sink->DispEventAdvise(pSource);
}

HRESULT CConnect::DispEventUnadvise(int nSinkId, IUnknown* pSource) {
  // Only the array's bounds are checked here; a number within them that was never advised has no
  // sink and gets CONNECT_E_NOCONNECTION.
  if (nSinkId < 0 || static_cast<size_t>(nSinkId) >= m_eventSinks.size()) return E_INVALIDARG;
  auto& sink = m_eventSinks[static_cast<size_t>(nSinkId)];
  if (!sink) return CONNECT_E_NOCONNECTION;
  return sink->DispEventUnadvise(pSource);
}

HRESULT CConnect::OnSinkEvent(int nSinkId, DISPID dispid, DISPPARAMS* pParams) {
  LOGGER::CBWFuncLog log(u"CConnect::OnSinkEvent");
  try {
    if (nSinkId == kExplorerSinkId) {
      // Close is the one explorer event acted on.
      if (dispid != platform::outlook::DISPID_ExplorerClose) return DISP_E_MEMBERNOTFOUND;
      OnCloseExplorer();
      return S_OK;
    }
    ClickHandler handler = ClickHandlerOf(nSinkId);
    if (handler == nullptr || dispid != Office::DISPID_CommandBarButtonClick)
      return DISP_E_MEMBERNOTFOUND;
    // Click(Ctrl, CancelDefault): Automation passes the last argument first.
    if (pParams == nullptr || pParams->cArgs != 2) return DISP_E_BADPARAMCOUNT;
    // So rgvarg[1] is the button and rgvarg[0] the cancel flag. An argument of another type
    // reaches the handler as null.
    IDispatch* pCtrl = pParams->rgvarg[1].vt == VT_DISPATCH ? pParams->rgvarg[1].pdispVal : nullptr;
    VARIANT_BOOL* pCancel =
        pParams->rgvarg[0].vt == (VT_BOOL | VT_BYREF) ? pParams->rgvarg[0].pboolVal : nullptr;
    (this->*handler)(pCtrl, pCancel);
  } catch (const _com_error& err) {
    LogComError(log, err);
  } catch (...) {
    BWLOG_CONDITION(log, u"catch...", LOGGER::SEVERITY_FAILURE);
  }
  // Also reached after a caught exception: the failure is logged, and the caller still gets
  // success.
  return S_OK;
}

// The add-in object's event-sink map: dispatch sinks for the toolbar buttons and the explorer.
#include "TamberAddIn/Connect.h"

HRESULT CConnect::DispEventAdvise(int, IUnknown*) { return E_NOTIMPL; }

HRESULT CConnect::DispEventUnadvise(int, IUnknown*) { return E_NOTIMPL; }

HRESULT CConnect::OnSinkEvent(int, DISPID, DISPPARAMS*) { return DISP_E_MEMBERNOTFOUND; }

// The add-in's toolbar: its command bar, controls, pictures and sinks.
#include "TamberAddIn/Connect.h"

HRESULT CConnect::AddToolbar() { return E_NOTIMPL; }

void CConnect::RemoveToolbar() {}

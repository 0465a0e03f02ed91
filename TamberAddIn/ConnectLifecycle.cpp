// The add-in's life cycle: connection, the explorer's close, disconnection, the first-run flag,
// the converter launch, the stop request and the two error notices.
#include "TamberAddIn/Connect.h"

HRESULT CConnect::OnConnection(IDispatch*, AddInDesignerObjects::ext_ConnectMode, IDispatch*,
                               SAFEARRAY**) {
  return E_NOTIMPL;
}

HRESULT CConnect::OnDisconnection(AddInDesignerObjects::ext_DisconnectMode, SAFEARRAY**) {
  return S_OK;
}

HRESULT CConnect::OnAddInsUpdate(SAFEARRAY**) { return S_OK; }

HRESULT CConnect::OnStartupComplete(SAFEARRAY**) { return S_OK; }

HRESULT CConnect::OnBeginShutdown(SAFEARRAY**) { return S_OK; }

void CConnect::OnCloseExplorer() {}

BOOL CConnect::IsFirstRun() { return TRUE; }

BOOL CConnect::SetAsFirstRun(DWORD) { return FALSE; }

DWORD CConnect::ExecuteTamberConverter() { return 1; }

void CConnect::StopArchiving() {
  if (m_bActiveAutoRun) m_bStopAutoRun = TRUE;
  if (m_bActiveManualRun) m_bStopManualRun = TRUE;
}

void CConnect::ShowDBErrorMsg(const char16_t*) {}

void CConnect::ShowIndexerErrorMsg(const char16_t*) {}

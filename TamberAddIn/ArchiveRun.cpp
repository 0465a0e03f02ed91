// The archiving thread, the manual start and the archiving run over all stores.
#include "TamberAddIn/Connect.h"

// built with the archiving run: until then the thread ends at once, clearing its run flags so
// that the idle check can start the next one.
DWORD ArchiveThread(LPVOID pVoid) {
  auto* pConnect = static_cast<CConnect*>(pVoid);
  if (pConnect == nullptr) return 0;
  pConnect->m_bActiveAutoRun = FALSE;
  pConnect->m_bStopAutoRun = FALSE;
  pConnect->m_bActiveManualRun = FALSE;
  pConnect->m_bStopManualRun = FALSE;
  return 0;
}
// built with the archiving run
void CConnect::OnClickArchiveNow(IDispatch*, VARIANT_BOOL*) {}
// built with the archiving run
void CConnect::StartArchiving() {}
// built with the archiving run
int CConnect::Start() { return 0; }

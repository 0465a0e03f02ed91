// The continuation of start-up on the start-up thread, and the database upgrade it runs.
#include "TamberAddIn/Connect.h"

void CConnect::CompleteStartup() {}

void CConnect::UpdateArchivedData() {}

DWORD StartupThread(LPVOID pVoid) {
  auto* pConnect = static_cast<CConnect*>(pVoid);
  if (pConnect == nullptr) return 0;
  pConnect->CompleteStartup();
  return 0;
}

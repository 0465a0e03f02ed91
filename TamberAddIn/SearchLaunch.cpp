// Search launching, the search box and the CBT hook that finds it.
#include "TamberAddIn/Connect.h"

// built with the search launching
void CConnect::OnClickSearch(IDispatch*, VARIANT_BOOL*) {}
// built with the search launching
void CConnect::OnClickTimeline(IDispatch*, VARIANT_BOOL*) {}
// built with the search launching
void CConnect::StartSearch(BOOL) {}
// built with the search launching: no hook until then
void InstallCbtHook() {}
// built with the search launching
LRESULT CWinHidden::OnNewRICHEDIT20W(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

// The toolbar's commands: status, automatic archiving, pause, help, about and support.
#include "TamberAddIn/Connect.h"

// built with the toolbar commands
void CConnect::OnClickStatus(IDispatch*, VARIANT_BOOL*) {}
// built with the toolbar commands
void CConnect::OnClickAutoArchive(IDispatch*, VARIANT_BOOL*) {}
// built with the toolbar commands
void CConnect::OnClickPause(IDispatch*, VARIANT_BOOL*) {}
// built with the toolbar commands
void CConnect::OnClickContents(IDispatch*, VARIANT_BOOL*) {}
// built with the toolbar commands
void CConnect::OnClickAbout(IDispatch*, VARIANT_BOOL*) {}
// built with the toolbar commands
void CConnect::OnClickSupport(IDispatch*, VARIANT_BOOL*) {}

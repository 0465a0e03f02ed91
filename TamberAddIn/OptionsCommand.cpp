// The Options command: the options sheet over a working copy of the options.
#include "TamberAddIn/Connect.h"

// built with the options sheet
void CConnect::OnClickOptions(IDispatch*, VARIANT_BOOL*) {}

// The idle test on the hidden window's timer that starts and stops automatic runs.
#include "TamberAddIn/Connect.h"

LRESULT CConnect::CheckIdleAndStartArchiving(UINT, WPARAM, LPARAM) { return 0; }

// The module's globals.
#include "TamberAddIn/ComModule.h"

CComModule _Module;
HINSTANCE g_hMainInstance = nullptr;

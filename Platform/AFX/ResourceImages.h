// Pictures of the program's resource library (its bitmaps.txt) as bitmaps of the graphics
// stand-in: what LoadIcon and LoadBitmap of a resource id give the TamberAFX controls here.
#pragma once

#include "Platform/Gdi/WinGdi.h"

// The bitmap of picture |id| of the current resource library (AfxGetResourceHandle); null when
// there is none. The caller deletes it.
HBITMAP AfxLoadResourceImage(int id);

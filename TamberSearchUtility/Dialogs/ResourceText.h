// A text of the program's resource library (AfxGetResourceHandle); empty when missing.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

CString ResourceText(UINT nID);

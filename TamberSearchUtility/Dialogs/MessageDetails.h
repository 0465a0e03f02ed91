// Showing the details of a listed message: its header fields are read afresh from its archive
// database (no password needed: they are stored in the clear) and shown in the details dialog.
#pragma once

#include "Platform/Win32/CString.h"
#include "TamberSearchUtility/Messages/RowData.h"

// |strOpenFailed|: the text shown when the database does not open (the pages word it
// differently). Texts 112 when the row cannot be read.
void ShowMessageDetails(HWND hOwner, const ROW_DATA& row, const CString& strOpenFailed);

// ROW_DATA: the block attached to each row of the desktop search program's result lists; what
// opening, saving and the details of a message use. Texts are cut to 259 units and terminated.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"
#include "TamberSearchUtility/Archive1/SearchResult.h"

struct ROW_DATA {
  char16_t DBPath[MAX_PATH] = {};
  char16_t MessageID[MAX_PATH] = {};
  BOOL bEncrypted = FALSE;
  char16_t PasswordID[MAX_PATH] = {};
};

// The block of a listed record.
ROW_DATA MakeRowData(const SEARCH_RESULT& record);

// tag_FOLDER: one mail folder of a folder tree, a plain value (copying copies every field).
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

struct tag_FOLDER {
  CString strFolderName;     // display name; "FolderName" in the option files
  BOOL bNeeded = FALSE;      // selected for archiving; "Needed"
  CString strFolderStoreID;  // identifier text of the folder's message store; "FolderStoreID"
  CString strEntryID;        // hexadecimal entry identifier; kept in memory only, never saved

  friend bool operator==(const tag_FOLDER&, const tag_FOLDER&) = default;
};

// The status dialog (template 146): how many messages the archive holds, when the newest was
// archived, and the last index or database error. A worker refreshes it when it opens and after
// each written batch (the archive-updated event), never in the middle of a transaction.
//
// Each opening has its own context (events, worker, values) that the dialog and the worker
// share; the worker only posts to the dialog (what it could not read too: the dialog's thread
// tells the user) and the dialog waits for the worker after its window is gone, so no event is
// set after it was closed and the two never wait on each other.
#pragma once

#include <vector>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinUser.h"

class CConnect;

// What the status dialog shows of an archive.
struct ARCHIVE_STATUS {
  LONGLONG llMessages = 0;          // rows of every numbered archive database
  ULONGLONG ullLastEntry = 0;       // newest archiving time (UTC FILETIME); 0 when none
  std::vector<CString> unreadable;  // databases that failed while being read
};

// Counts the rows of each numbered archive database of |pszLocation| (rows, not the largest row
// identifier, which overstates the count once messages were deleted).
ARCHIVE_STATUS ReadArchiveStatus(const char16_t* pszLocation);

// Shows the dialog modally; its end code (2).
INT_PTR ShowStatusDlg(HINSTANCE hResource, HWND hParent, CConnect* pConnect);
INT_PTR StatusDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Stands in for the file-open dialog (GetOpenFileNameW, commdlg.h) beside the save dialog of
// Platform/Ui/CommonDialogs.h: nothing is shown, the script of Platform/Ui answers it with a path
// (ChoosePath), and an empty path or no step left cancels it; each showing is recorded as an
// open-file picker. A hook procedure, when given, is called once with WM_INITDIALOG. Filters are
// kept, not applied; with OFN_FILEMUSTEXIST a path that does not exist counts as a cancel.
#pragma once

#include "Platform/Ui/CommonDialogs.h"

// TRUE with the chosen path in lpstrFile; FALSE when cancelled (CommDlgExtendedError 0) or the
// buffer is too small (FNERR_BUFFERTOOSMALL).
BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);

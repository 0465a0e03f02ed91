// The options sheet: five pages over a working copy of the add-in's options. Only OK hands the
// working copy back, in one assignment under the option set's lock, so that a run in progress
// reads either the old options or the new ones, never a mix. Runs on the user-interface thread.
#pragma once

#include "Common/Options/COptions.h"
#include "Common/Tree/Tree.h"
#include "Platform/Win32/WinUser.h"

class CConnect;

// 1 after OK (the working copy assigned to |pLiveOptions|), 2 after Cancel or when the access
// password was not given, 0 when there was no option set to edit.
int ShowOptionsSheet(HWND hParent, HINSTANCE hResource, COptions* pLiveOptions,
                     const CFolderTree& storesTree, CConnect* pConnect);

// The set-up wizard shown at the first start: welcome, archive location and passcode, folders,
// dates and deletion, junk folders and encrypted mail, access password, finish. It edits a
// working copy of the options; Finish hands it back in one locked assignment. It cannot be
// cancelled: Cancel is hidden, the window has no close box, and Esc is refused by every page.
#pragma once

#include "Common/Options/COptions.h"
#include "Common/Tree/Tree.h"
#include "Platform/Win32/WinUser.h"

class CConnect;

// The sheet's result: 1 when the wizard was finished (the working copy then assigned to
// |pLiveOptions|); 0 when it could not be shown or ended without Finish (for example when no
// answer was left for it), -1 when a page template is missing. The start-up treats 1 as done.
INT_PTR ShowSetupWizard(HWND hParent, HINSTANCE hResource, COptions* pLiveOptions,
                        const CFolderTree& storesTree, CConnect* pConnect);

INT_PTR WizardWelcomePageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);
INT_PTR WizardFinishPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam);

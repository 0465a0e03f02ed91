// Carries out one script step on a showing dialog, the way a user's action reaches it: typing
// sets an edit's text within its limit (EN_CHANGE), clicks go through BM_CLICK (BN_CLICKED),
// picks through CB_SETCURSEL and CBN_SELCHANGE (list boxes and tree views by a posted mouse click
// at the item, the cursor moved there first), list selections through the item states
// (LVN_ITEMCHANGED), dates through DTN_DATETIMECHANGE, property-sheet pages through
// PSM_SETCURSEL, keys and the close box as posted messages. Controls are looked for in the
// dialog and in the page it shows. A step that does not fit the
// dialog (no such control, a disabled or hidden one, a read-only edit) is noted as a problem and
// ignored. Internal to the dialog runtime.
#pragma once

#include "Platform/Ui/UiScript.h"

namespace platform::ui::detail {

void PlayStep(HWND dialog, int templateId, const ScriptStep& step);

// The control |id| of the dialog, or of a page shown inside it; null when there is none.
HWND FindControl(HWND dialog, int id);

// What the dialog shows: controls with texts (passwords masked), check states and items.
ShownDialog Snapshot(HWND dialog, int templateId);

}  // namespace platform::ui::detail

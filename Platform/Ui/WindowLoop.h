// Stands in for a program's own message loop around its main window (GetMessage,
// TranslateAccelerator, TranslateMessage, DispatchMessage) with the scripted user of UiScript.h
// at the window: whenever no message waits, the next script step is played on the main window
// (a menu item chosen, a key pressed, the close box), so that a program without dialogs of its
// own can be driven from an answers file. Steps go to the window only while it is enabled (a
// modal dialog of it takes its own steps); once no step is left the loop just waits for
// messages. The calling thread's loop only.
#pragma once

#include "Platform/Ui/Menus.h"

namespace platform::ui {

// Runs until WM_QUIT and returns its exit code. |accelerators| may be null.
int RunMessageLoop(HWND mainWindow, HACCEL accelerators);

}  // namespace platform::ui

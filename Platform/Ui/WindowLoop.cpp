// The main window's message loop with the scripted user.
#include "Platform/Ui/WindowLoop.h"

#include "Platform/Ui/ScriptPlayer.h"
#include "Platform/Ui/UiSession.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui {

namespace {

// A key that TranslateAcceleratorW has turned into a command stops here; dispatching it as well
// would make it act twice.
void Handle(HWND mainWindow, HACCEL accelerators, MSG& msg) {
  if (accelerators != nullptr && TranslateAcceleratorW(mainWindow, accelerators, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

}  // namespace

int RunMessageLoop(HWND mainWindow, HACCEL accelerators) {
  MSG msg{};
  for (;;) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
      Handle(mainWindow, accelerators, msg);
      continue;
    }
    // The window is tested before a step is requested, so none is taken while it is disabled or
    // destroyed.
    if (IsWindow(mainWindow) && IsWindowEnabled(mainWindow)) {
      if (auto step = detail::TakeDialogStep(0)) {
        detail::PlayStep(mainWindow, 0, *step);
        // Back to the queue, so messages caused by this step are handled before the next one.
        continue;
      }
    }
    // Blocks until a message arrives; 0 means WM_QUIT.
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) return static_cast<int>(msg.wParam);
    Handle(mainWindow, accelerators, msg);
  }
}

}  // namespace platform::ui

/*
 * Turns live windows into PNG files in the folder an environment variable names, and does nothing
 * when it names none. Dialogs already on hand go straight through SaveSnapshotAs, which checks the
 * folder and the window. A message box has no window of its own, so one is built from measured
 * text, a glyph and buttons, saved by the same route and destroyed at once; it takes no part in
 * choosing the answer.
 */
#include "Platform/Ui/ModalSnapshots.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/ControlPainter.h"
#include "Platform/Ui/DialogManager.h"
#include "Platform/Ui/DialogUnits.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui {

// An empty variable counts as unset. The environment is read anew on each call, so a change takes
// effect from the next picture.
std::optional<std::string> SnapshotFolder() {
  const char* folder = std::getenv("TAMBER_SNAPSHOT_DIR");
  if (folder == nullptr || *folder == 0) return std::nullopt;
  return std::string(folder);
}

void SaveSnapshotAs(HWND window, const std::string& name) {
  auto folder = SnapshotFolder();
  if (!folder || !IsWindow(window)) return;
  SaveWindowToPng(window, std::filesystem::path(*folder) / name);
}

// A window without a DialogState is passed over silently, as is a template id of 0.
void SaveModalSnapshot(HWND dialog) {
  auto state = GetWindowObject<detail::DialogState>(dialog);
  if (!state || state->templateId == 0) return;  // a sheet saves its pages itself
  SaveSnapshotAs(dialog, "dialog-" + std::to_string(state->templateId) + ".png");
}

namespace {

const char16_t* ButtonText(int id) {
  switch (id) {
    case IDOK:
      return u"OK";
    case IDCANCEL:
      return u"Cancel";
    case IDABORT:
      return u"&Abort";
    case IDRETRY:
      return u"&Retry";
    case IDIGNORE:
      return u"&Ignore";
    case IDYES:
      return u"&Yes";
    case IDNO:
      return u"&No";
    default:
      return u"";
  }
}

// FALSE tells the dialog code that the message was not handled here, so its default handling
// applies throughout.
INT_PTR MessageBoxPictureProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

void SaveMessageBoxSnapshot(const std::u16string& text, const std::u16string& caption, UINT type,
                            const std::vector<int>& buttons) {
  auto folder = SnapshotFolder();
  if (!folder) return;
  // Atomic because boxes may be shown on several threads, and each needs its own file name. It is
  // raised only after the folder check, so boxes shown while pictures are off use up no number.
  static std::atomic<int> counter{0};
  const int number = ++counter;
  // The text wraps at about 240 units, the way the system keeps message boxes narrow.
  HDC measure = CreateSurfaceDC(1, 1);
  SelectObject(measure, DialogFont());
  // The right edge goes in as the wrapping limit. DT_CALCRECT draws nothing and writes back the
  // size the text needs, which the layout below builds on.
  RECT textRect{0, 0, DialogUnitsX(240), 0};
  DrawTextW(measure, text.c_str(), static_cast<int>(text.size()), &textRect,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  DeleteDC(measure);
  const bool icon = (type & MB_ICONMASK) != 0;
  const int margin = DialogUnitsX(8);
  const int iconSize = icon ? DialogUnitsY(20) : 0;
  const int textLeft = margin + (icon ? iconSize + margin : 0);
  const int buttonWidth = DialogUnitsX(50);
  const int buttonHeight = DialogUnitsY(14);
  const int gap = DialogUnitsX(4);
  // n buttons have n - 1 gaps between them, hence the one taken off: two buttons need 2 *
  // buttonWidth + gap.
  const int buttonsWidth = static_cast<int>(buttons.size()) * (buttonWidth + gap) - gap;
  const int width = std::max<int>(textLeft + textRect.right + margin, buttonsWidth + 2 * margin);
  const int textHeight = std::max<int>(textRect.bottom, iconSize);
  const int height = margin + textHeight + margin + buttonHeight + margin;
  auto state = std::make_shared<detail::DialogState>();
  HWND box =
      detail::CreateDialogWindow(nullptr, caption, WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                 RECT{0, 0, width, height}, nullptr, MessageBoxPictureProc, state);
  if (box == nullptr) return;
  auto child = [&](const char16_t* cls, const std::u16string& label, DWORD style, int id, int x,
                   int y, int w, int h) {
    HWND control =
        CreateWindowExW(0, cls, label.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, box,
                        reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont()), FALSE);
  };
  if (icon) {
    const UINT kind = type & MB_ICONMASK;
    const char16_t* glyph = kind == MB_ICONHAND       ? u"\u00D7"
                            : kind == MB_ICONQUESTION ? u"?"
                            : kind == MB_ICONWARNING  ? u"!"
                                                      : u"i";
    child(WC_STATICW, glyph, SS_ICON, -1, margin, margin, iconSize, iconSize);
  }
  // Text shorter than the icon is centred beside it; for taller text textHeight equals
  // textRect.bottom and the offset is 0.
  child(WC_STATICW, text, SS_NOPREFIX, 0xFFFF, textLeft,
        margin + (textHeight - textRect.bottom) / 2, textRect.right, textRect.bottom);
  int x = (width - buttonsWidth) / 2;
  const UINT defaultIndex = (type & MB_DEFMASK) >> 8;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    child(WC_BUTTONW, ButtonText(buttons[i]), i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON,
          buttons[i], x, height - margin - buttonHeight, buttonWidth, buttonHeight);
    x += buttonWidth + gap;
  }
  // Must come before DestroyWindow, since SaveSnapshotAs skips a window that no longer exists.
  SaveSnapshotAs(box, "messagebox-" + std::to_string(number) + ".png");
  DestroyWindow(box);
}

}  // namespace platform::ui

// Message boxes answered by the script.
#include "Platform/Ui/MessageBox.h"

#include <algorithm>
#include <vector>

#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/MessageBoxWatch.h"
#include "Platform/Ui/ModalSnapshots.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiSession.h"
#include "Platform/Win32/TextConversion.h"

namespace {

// The order matters twice: the picture draws the buttons left to right in it, and the default
// button flag counts positions in it. An unlisted type falls back to OK alone, so the list is
// never empty and size() - 1 in MessageBoxW cannot wrap round.
std::vector<int> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

}  // namespace

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  platform::ui::ShownMessageBox box;
  box.text = text != nullptr ? text : u"";
  box.caption = caption != nullptr ? caption : u"Error";
  box.type = type;
  box.textId = platform::ui::FindLoadedStringId(box.text);
  std::vector<int> buttons = ButtonsOf(type);
  // MB_DEFBUTTON2 is 0x100, so the shift gives index 1. A default past the last button is cut to
  // the last: MB_DEFBUTTON3 with MB_YESNO gives 2, cut to 1, which answers IDNO.
  std::size_t defaultIndex = std::min<std::size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
  box.answer = buttons[defaultIndex];
  if (auto step = platform::ui::detail::TakeMessageBoxStep(box.text)) {
    if (std::find(buttons.begin(), buttons.end(), step->value) != buttons.end()) {
      box.answer = step->value;
    } else {
      platform::ui::detail::AddProblem("message box \"" + platform::Utf16ToUtf8(box.text) +
                                       "\" has no button " + std::to_string(step->value) +
                                       ": default answer taken");
      box.defaultAnswer = true;
    }
  } else {
    box.defaultAnswer = true;
  }
  if (box.defaultAnswer) {
    CString line;
    line.Format(u"Message box \"%s\" took its default answer %d", box.text.c_str(), box.answer);
    LOGGER::CBWLog::Instance().WriteLine(line);
  }
  platform::ui::SaveMessageBoxSnapshot(box.text, box.caption, type, buttons);
  // Copied out because |box| is moved into the record before the return. The watch, too, has to be
  // told before that move, while the texts are still in place.
  int answer = box.answer;
  platform::ui::detail::NotifyMessageBoxWatch(box);
  platform::ui::detail::RecordMessageBox(std::move(box));
  return answer;
}

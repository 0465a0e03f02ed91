// The user of the headless dialog runtime. A script (built by a test, or read from an answers
// file handed to a program through TAMBER_UI_ANSWERS) plays the user: it types into controls,
// clicks, checks, picks, selects list items, presses Enter or Escape, uses the close box and
// answers message boxes, one step after another, always on the dialog or message box that is
// showing at the time. Every shown dialog and message box is recorded, so that a test can check
// what the user saw. Without any script, or once a script has no step left, each dialog and
// message box takes its default answer (the default button; a dialog that stays open then ends
// with IDCANCEL) and the log says so. Not provided: an interactive terminal user.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Win32/WinUser.h"

namespace platform::ui {

struct ScriptStep {
  enum class Kind { Type, Click, Check, Pick, SelectItems, Key, Close, Answer, Wait };
  Kind kind = Kind::Click;
  int control = 0;
  std::u16string text;
  int value = 0;  // check state, picked index, key, or message-box answer
  std::vector<int> items;
};

class UiScript {
 public:
  // Replaces the text of an edit control (as far as its typing limit allows).
  UiScript& Type(int control, std::u16string text);
  UiScript& Click(int control);
  // Clicks the check box when its state differs from |checked|.
  UiScript& Check(int control, bool checked);
  // Picks item |index| of a combo box.
  UiScript& Pick(int control, int index);
  // Selects exactly these items of a list view.
  UiScript& SelectItems(int control, std::vector<int> items);
  // VK_RETURN (the default button) or VK_ESCAPE (IDCANCEL).
  UiScript& PressKey(WPARAM key);
  // The close box of the dialog's caption.
  UiScript& CloseBox();
  // Answers the next message box with button id |button| (IDOK, IDYES, ...).
  UiScript& Answer(int button);
  // Leaves the showing dialog alone until something else (another thread) ends it.
  UiScript& Wait();

  // Reads an answers file: one step per line, '#' comments:
  //   type <id> <text>   click <id>   check <id> 0|1   pick <id> <index>
  //   select <id> <i,j,...>   key enter|escape   close   answer ok|cancel|yes|no|<n>   wait
  // nullopt (with the line in |error|) for a line it does not understand.
  static std::optional<UiScript> FromAnswersFile(const std::filesystem::path& file,
                                                 std::string& error);

  const std::vector<ScriptStep>& Steps() const { return m_steps; }

 private:
  std::vector<ScriptStep> m_steps;
};

struct ShownControl {
  int id = 0;
  std::u16string className;
  std::u16string text;  // a password edit shows one '*' per character
  bool checked = false;
  bool enabled = true;
  std::vector<std::u16string> items;  // combo-box items, or list-view first-column texts
};

struct ShownDialog {
  int templateId = 0;
  std::u16string caption;
  std::vector<ShownControl> controls;  // as they were after WM_INITDIALOG
  INT_PTR result = 0;
  bool defaultAnswer = false;  // ended because no script step was left
};

struct ShownMessageBox {
  std::optional<UINT> textId;  // the id of a loaded library string equal to the text
  std::u16string text;
  std::u16string caption;
  UINT type = 0;  // buttons, icon and default-button bits
  int answer = 0;
  bool defaultAnswer = false;
};

// Puts a script in charge of every dialog of the process while it lives, and records what was
// shown. One at a time.
class ScriptedUi {
 public:
  explicit ScriptedUi(UiScript script = {});
  ~ScriptedUi();
  ScriptedUi(const ScriptedUi&) = delete;
  ScriptedUi& operator=(const ScriptedUi&) = delete;

  std::vector<ShownDialog> Dialogs() const;
  std::vector<ShownMessageBox> MessageBoxes() const;
  // Steps that did not fit what was showing (a click on a missing or disabled control, an
  // answer that is not one of the box's buttons, ...), in words.
  std::vector<std::string> Problems() const;
  // Steps not yet used.
  std::size_t StepsLeft() const;
};

}  // namespace platform::ui

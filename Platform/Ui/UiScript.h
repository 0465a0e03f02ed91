// The user of the headless dialog runtime. A script (built by a test, or read from an answers
// file handed to a program through TAMBER_UI_ANSWERS) plays the user: it types into controls,
// clicks, checks, picks, selects list items, presses keys, uses the close box, chooses menu items
// and answers message boxes, one step after another, always on the dialog, window, menu or
// message box that is showing at the time. Every shown dialog, pop-up menu and message box is
// recorded, so that a test can check what the user saw. Without any script, or once a script has
// no step left, each dialog and message box takes its default answer (the default button; a dialog
// that stays open then ends with IDCANCEL) and the log says so. Not provided: an interactive
// terminal user.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Ui/Menus.h"
#include "Platform/Win32/WinUser.h"

namespace platform::ui {

struct ScriptStep {
  enum class Kind {
    Type,
    Click,
    Check,
    Pick,
    SelectItems,
    Key,
    Close,
    Answer,
    Wait,
    AwaitEnabled,
    Page,
    TreeClick,
    Date,
    Path,
    Menu,
    SystemMenu,
    Month,
    RowClick,
    TrayClick
  };
  Kind kind = Kind::Click;
  int control = 0;
  std::u16string text;
  // check state, picked index, key, message-box answer, page, 1 for a check box, the months
  // a calendar turns (+1 next, -1 previous), or the mouse message of a click on a tray icon
  int value = 0;
  // list items; a tree item's path; a date's fields (y m d h min s); a list-view row and its column
  std::vector<int> items;
  bool alt = false;        // a key pressed with Alt down
  bool character = false;  // a key given as the character it types (value), not a virtual key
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
  // Clicks the middle of the cell of row |item| in column |column| of a list view, as a user's
  // mouse does (what the click selects is the list's affair: see its full-row selection).
  UiScript& ClickListRow(int control, int item, int column = 0);
  // The same with a double click.
  UiScript& DoubleClickListRow(int control, int item, int column = 0);
  // VK_RETURN (the default button) or VK_ESCAPE (IDCANCEL).
  UiScript& PressKey(WPARAM key);
  // A key with Alt held down: a virtual key (Alt+F4) or the character it types (Alt+?).
  UiScript& PressAltKey(WPARAM key);
  UiScript& PressAltChar(char16_t character);
  // The close box of the dialog's caption.
  UiScript& CloseBox();
  // Chooses the item |command| in the menu bar of the showing window, or in the pop-up menu that
  // opens next (TrackPopupMenu).
  UiScript& ChooseMenu(UINT command);
  // Chooses the item |command| in the system menu of the showing window.
  UiScript& ChooseSystemMenu(UINT command);
  // Clicks the program's icon |id| in the notification area: a right click (WM_RBUTTONUP, which
  // opens the icon's menu for the next menu step) or a left double click (WM_LBUTTONDBLCLK).
  UiScript& ClickTrayIcon(UINT id, bool right);
  // Answers the next message box with button id |button| (IDOK, IDYES, ...).
  UiScript& Answer(int button);
  // Leaves the showing dialog alone until something else (another thread) ends it.
  UiScript& Wait();
  // Holds the showing dialog's script until control |control| (of the dialog, or of a page it
  // shows) is enabled (another thread of the program enables it when its work is done), then
  // goes on with the next step. The dialog takes
  // it together with the step before it, so that message boxes and dialogs that the step starts
  // on other threads take the steps after the await, in their order.
  UiScript& AwaitEnabled(int control);
  // Picks page |index| of the showing property sheet (as a click on its tab).
  UiScript& SelectPage(int index);
  // Clicks a tree-view item (its check box, or its label), found by the positions of it and its
  // ancestors among their siblings from the top level; collapsed ancestors are expanded first.
  UiScript& ClickTreeItem(int control, std::vector<int> path, bool onCheckBox = true);
  // Picks a date and time in a date-time picker (DTN_DATETIMECHANGE reaches the parent), or a
  // day in a month calendar: its arrows are clicked until it shows the day's month, then the day
  // is clicked (the time is not used there).
  UiScript& SetDate(int control, int year, int month, int day, int hour = 0, int minute = 0,
                    int second = 0);
  // Clicks the next (|next|) or previous arrow of a month calendar.
  UiScript& TurnMonth(int control, bool next);
  // Answers the next file-save dialog or folder picker with |path|; an empty path cancels it.
  UiScript& ChoosePath(std::u16string path);

  // Reads an answers file: one step per line, '#' comments:
  //   type <id> <text>   click <id>   check <id> 0|1   pick <id> <index>
  //   select <id> <i,j,...>   rowclick <id> <row> [<column>]   rowdblclick <id> <row> [<column>]
  //   key enter|escape|f1..f12|alt+f1..alt+f12|alt+<character>
  //   close   answer ok|cancel|yes|no|<n>   wait   menu <command>   sysmenu <command>
  //   trayclick right|double <id>
  //   await <id>
  //   page <index>   treeclick <id> <i/j/...> [label]   date <id> <yyyy-mm-dd> [hh:mm:ss]
  //   month <id> next|previous   path [<text>]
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
  // Combo-box and list-box items, list-view first-column texts, or tree-view item texts in
  // depth-first order; a date-time picker's value as "yyyy-mm-dd hh:mm:ss", a month calendar's
  // selected day as "yyyy-mm-dd"; a progress bar's position as its text.
  std::vector<std::u16string> items;
  std::vector<int> levels;         // tree view: each item's depth (0 at the top)
  std::vector<bool> itemsChecked;  // tree view: each item's check box
};

struct ShownDialog {
  int templateId = 0;
  std::u16string caption;
  RECT rect;                          // where it showed, in screen coordinates, after WM_INITDIALOG
  std::vector<MenuItemView> menuBar;  // its menu bar, depth first
  std::vector<MenuItemView> systemMenu;  // its system menu with the items the program added
  std::vector<ShownControl>
      controls;            // as they were after WM_INITDIALOG (a sheet's: its first page)
  std::vector<int> pages;  // a property sheet's page templates
  bool watermark = false;  // a wizard was given a watermark bitmap
  bool header = false;     // ... and a header bitmap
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

struct ShownMenu {
  std::vector<MenuItemView> items;  // a pop-up menu, depth first
  UINT chosen = 0;                  // 0 when it closed unchosen
  bool defaultAnswer = false;       // closed because no script step was left
};

struct ShownPicker {
  enum class Kind { SaveFile, Folder, OpenFile };
  Kind kind = Kind::SaveFile;
  std::u16string title;
  std::u16string initial;  // the file name or folder offered
  std::u16string answer;   // empty when cancelled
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
  std::vector<ShownPicker> Pickers() const;
  // The pop-up menus shown (TrackPopupMenu), in order.
  std::vector<ShownMenu> Menus() const;
  // Steps that did not fit what was showing (a click on a missing or disabled control, an
  // answer that is not one of the box's buttons, ...), in words.
  std::vector<std::string> Problems() const;
  // Steps not yet used.
  std::size_t StepsLeft() const;
};

}  // namespace platform::ui

// The user's actions on a dialog.
#include "Platform/Ui/ScriptPlayer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/ControlText.h"
#include "Platform/Ui/Controls.h"
#include "Platform/Ui/Menus.h"
#include "Platform/Ui/MonthCalendarLayout.h"
#include "Platform/Ui/Prsht.h"
#include "Platform/Ui/SheetFrame.h"
#include "Platform/Ui/TrayClicks.h"
#include "Platform/Ui/UiSession.h"
#include "Platform/Ui/WindowFonts.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui::detail {
namespace {

// Takes the text through WindowText; SnapshotControls then masks or replaces it for password edits
// and progress bars.
std::u16string TextOf(HWND hwnd) { return WindowText(hwnd).str(); }

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

// A user's click at |client| of |control|: the cursor moves there, then the button goes down
// and up, as posted mouse messages.
void ClickAt(HWND control, POINT client) {
  // The cursor is set before the messages are posted, so code that asks for the cursor position
  // while handling the click finds it there. Only the cursor needs screen coordinates; the
  // messages carry the client point.
  POINT screen = client;
  ClientToScreen(control, &screen);
  SetCursorPos(screen.x, screen.y);
  // The WORD casts keep negative coordinates intact: x = -8 travels as 0xFFF8 and reads back as -8
  // when the receiver takes it as a signed 16-bit value.
  LPARAM at = MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y));
  PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(control, WM_LBUTTONUP, 0, at);
}

// A double click comes as a click, then the second press as WM_LBUTTONDBLCLK, as Windows sends it.
void DoubleClickAt(HWND control, POINT client) {
  // The control receives down, up, double-click, up, so it handles a full single click before the
  // second press arrives.
  ClickAt(control, client);
  LPARAM at = MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y));
  PostMessageW(control, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  PostMessageW(control, WM_LBUTTONUP, 0, at);
}

// Each entry of the path is a zero-based position among siblings, outermost level first: {1, 0} is
// the first child of the second root item. An empty path gives null, because no level ever sets
// the item.
HTREEITEM TreeItemAt(HWND tree, const std::vector<int>& path) {
  HTREEITEM item = nullptr;
  for (std::size_t level = 0; level < path.size(); ++level) {
    item = level == 0 ? TreeView_GetRoot(tree) : TreeView_GetChild(tree, item);
    for (int i = 0; item != nullptr && i < path[level]; ++i)
      item = TreeView_GetNextSibling(tree, item);
    // A negative index would skip the sibling loop and pass for the first sibling, so it is
    // refused here. Returning on null also keeps the next level from asking for the child of no
    // item.
    if (item == nullptr || path[level] < 0) return nullptr;
  }
  return item;
}

// The layout is fixed: for a four-digit year the date fills the first 10 characters and the time
// follows a blank. SnapshotControls relies on this when it cuts a month calendar's day out of the
// text.
std::u16string DateText(const SYSTEMTIME& t) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond);
  return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

// Walks the tree in display order, each item before its children, and appends one entry to items,
// levels and itemsChecked at every step, so the three lists stay parallel. Expansion is not asked
// about, so the children of a collapsed item are recorded too.
void SnapshotTree(HWND tree, HTREEITEM first, int level, ShownControl& c) {
  for (HTREEITEM item = first; item != nullptr; item = TreeView_GetNextSibling(tree, item)) {
    TVITEMW tvi;
    tvi.mask = TVIF_STATE;
    tvi.hItem = item;
    tvi.stateMask = TVIS_STATEIMAGEMASK;
    TreeView_GetItem(tree, &tvi);
    c.items.push_back(TreeViewItemText(tree, item).str());
    c.levels.push_back(level);
    // The state-image index sits in bits 12 to 15, where 1 is an empty check box and 2 a ticked
    // one: 0x2000 >> 12 is 2. A tree without check boxes has index 0 and records false.
    c.itemsChecked.push_back((tvi.state >> 12) == 2);
    SnapshotTree(tree, TreeView_GetChild(tree, item), level + 1, c);
  }
}

// The month calendar's parts as it shows them now.
MonthCalendarLayout CalendarLayout(HWND calendar) {
  SYSTEMTIME range[2] = {};
  // GMR_VISIBLE leaves out the leading and trailing days of neighbouring months, so range[0] lies
  // in the first month on show. The layout is built anew on every call, because an arrow click
  // changes that month.
  SendMessageW(calendar, MCM_GETMONTHRANGE, GMR_VISIBLE, reinterpret_cast<LPARAM>(range));
  const auto first = CalendarDayOf(range[0]);
  RECT client;
  GetClientRect(calendar, &client);
  return MonthCalendarLayout(FontOf(calendar), client, {first.year(), first.month()});
}

// A click in the middle of |r| of |control|, delivered at once: the next click is aimed at
// what this one left on show.
void ClickNow(HWND control, RECT r) {
  // The point is relative to the control, and unlike ClickAt the cursor stays where it is.
  const LPARAM at = MAKELPARAM(static_cast<WORD>((r.left + r.right) / 2),
                               static_cast<WORD>((r.top + r.bottom) / 2));
  SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(control, WM_LBUTTONUP, 0, at);
}

// The user turns the calendar to |day|'s month with its arrows and clicks the day. False when
// the calendar cannot show it.
bool ClickCalendarDay(HWND calendar, std::chrono::year_month_day day) {
  using std::chrono::year_month;
  // Dates that are no calendar day end here, before any arrow is clicked and the calendar is left
  // on another month.
  if (!IsCalendarDay(day)) return false;
  const year_month target{day.year(), day.month()};
  // Each pass measures the calendar again and clicks one arrow. With March on show and May of the
  // same year wanted, and arrows that turn one month, two passes click the next arrow and the
  // third clicks the day.
  for (;;) {
    const MonthCalendarLayout layout = CalendarLayout(calendar);
    if (layout.Month() == target) {
      const int cell = layout.IndexOf(day);
      if (cell < 0) return false;
      ClickNow(calendar, layout.Cell(cell));
      return true;
    }
    ClickNow(calendar, layout.Month() < target ? layout.NextArrow() : layout.PreviousArrow());
    // An arrow that leaves the month unchanged means the calendar will go no further that way;
    // without this test the loop would never end for a day outside its range.
    if (CalendarLayout(calendar).Month() == layout.Month()) return false;  // at the calendar's end
  }
}

// Prefix for the problem notes of PlayStep, for example "dialog 101, control 1005: ". Steps that
// have no control still print whatever number step.control holds.
std::string Where(int templateId, const ScriptStep& step) {
  return "dialog " + std::to_string(templateId) + ", control " + std::to_string(step.control) +
         ": ";
}

// The user opens the window's menu bar (or system menu) and chooses an item: WM_COMMAND (or
// WM_SYSCOMMAND) as the window manager sends it.
void ChooseMenuItem(HWND window, int templateId, const ScriptStep& step) {
  const bool system = step.kind == ScriptStep::Kind::SystemMenu;
  // FALSE asks for the window's current system menu; TRUE would reset it and lose items the
  // program has added or disabled.
  HMENU menu = system ? GetSystemMenu(window, FALSE) : GetMenu(window);
  const std::string where = "window " + std::to_string(templateId) + (system ? ", system" : "") +
                            " menu item " + std::to_string(step.control) + ": ";
  // A window without a menu takes the same path as a menu without the command: both end as "no
  // such item".
  auto item =
      menu != nullptr ? FindMenuCommand(menu, static_cast<UINT>(step.control)) : std::nullopt;
  if (!item) {
    AddProblem(where + "no such item");
    return;
  }
  // A user cannot choose an item in either of these states, so no command is posted and the step
  // is only noted.
  if ((item->flags & (MF_GRAYED | MF_DISABLED)) != 0) {
    AddProblem(where + "disabled");
    return;
  }
  if (system) {
    PostMessageW(window, WM_SYSCOMMAND, item->command, 0);
  } else {
    // A zero high word marks the command as coming from a menu (an accelerator has 1 there), and
    // the zero lParam says that no control sent it.
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(item->command), 0), 0);
  }
}

}  // namespace

// Direct children come first, then the visible child dialogs, searched in the same way. Since
// hidden pages are passed over, an id used on two pages of a sheet finds the control on the page
// being shown.
HWND FindControl(HWND dialog, int id) {
  if (HWND control = GetDlgItem(dialog, id)) return control;
  for (HWND child : WindowTable::Instance().Children(dialog)) {
    if (WindowClassName(child) == WC_DIALOGW && IsWindowVisible(child)) {
      if (HWND control = FindControl(child, id)) return control;
    }
  }
  return nullptr;
}

// Steps that need no control are dealt with first, each returning on its own. The rest share one
// lookup and the checks for a disabled or hidden control, and are then split by kind. Posted input
// takes effect only when the message loop next runs, while sent messages have been handled by the
// time this returns, so callers cannot assume that a step's result is already on show.
void PlayStep(HWND dialog, int templateId, const ScriptStep& step) {
  using Kind = ScriptStep::Kind;
  if (step.kind == Kind::Key) {
    // Keys go to the window with the focus, as they do from a keyboard. The dialog takes them when
    // no window of this thread has it.
    HWND target = GetFocus() != nullptr ? GetFocus() : dialog;
    if (!step.alt) {
      PostMessageW(target, WM_KEYDOWN, static_cast<WPARAM>(step.value), 0);
      return;
    }
    // With Alt down a key comes as a system key, its context bit telling that Alt is down. A
    // letter or digit is its key (the loop's TranslateMessage makes the character of it); any
    // other character has no known key and comes as the character itself.
    WPARAM key = static_cast<WPARAM>(step.value);
    bool character = step.character;
    // The bound of 0x80 keeps the argument within the range isalnum accepts, so other characters
    // never reach it.
    if (character && key < 0x80 && std::isalnum(static_cast<int>(key))) {
      // The key codes of letters are their capitals: 'f' (0x66) has to become 'F' (0x46), since
      // 0x66 as a key code is a key of the numeric keypad.
      key = static_cast<WPARAM>(std::toupper(static_cast<int>(key)));
      character = false;
    }
    PostMessageW(target, character ? WM_SYSCHAR : WM_SYSKEYDOWN, key, KF_ALTDOWN_LPARAM);
    return;
  }
  if (step.kind == Kind::Menu || step.kind == Kind::SystemMenu) {
    ChooseMenuItem(dialog, templateId, step);
    return;
  }
  if (step.kind == Kind::Close) {
    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    return;
  }
  if (step.kind == Kind::TrayClick) {
    // The icon is the program's, not the showing window's: the click goes to the icon's owner.
    if (!ClickTrayIcon(static_cast<UINT>(step.control), static_cast<UINT>(step.value))) {
      AddProblem(Where(templateId, step) + "no such tray icon");
    }
    return;
  }
  // These kinds ask nothing of the dialog. Leaving here, before the control lookup, keeps them
  // from being noted as "no such control".
  if (step.kind == Kind::Answer || step.kind == Kind::Wait || step.kind == Kind::Path ||
      step.kind == Kind::AwaitEnabled) {
    return;
  }
  if (step.kind == Kind::Page) {
    // The page index counts as good if either question gets an answer other than 0. For a window
    // that is not of the dialog class the first question is skipped and the page's id alone
    // decides.
    if (WindowClassName(dialog) != WC_DIALOGW ||
        SendMessageW(dialog, PSM_INDEXTOHWND, static_cast<WPARAM>(step.value), 0) == 0) {
      // Pages not yet shown have no window: ask for the template id instead.
      if (SendMessageW(dialog, PSM_INDEXTOID, static_cast<WPARAM>(step.value), 0) == 0) {
        AddProblem(Where(templateId, step) + "no such page");
        return;
      }
    }
    // A sheet with tabs is switched the way a user does it: by a click on the page's tab.
    HWND tabs = GetDlgItem(dialog, SheetFrame::kTabsId);
    RECT tab;
    if (tabs != nullptr && SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(step.value),
                                        reinterpret_cast<LPARAM>(&tab))) {
      // The item rectangle is in the tab control's own client coordinates, as mouse messages need,
      // so it is used without conversion.
      SendMessageW(tabs, WM_LBUTTONDOWN, 0,
                   MAKELPARAM(static_cast<WORD>((tab.left + tab.right) / 2),
                              static_cast<WORD>((tab.top + tab.bottom) / 2)));
      return;
    }
    SendMessageW(dialog, PSM_SETCURSEL, static_cast<WPARAM>(step.value), 0);
    return;
  }
  HWND control = FindControl(dialog, step.control);
  if (control == nullptr) {
    AddProblem(Where(templateId, step) + "no such control");
    return;
  }
  // Disabled is tested before hidden, so a control that is both is noted as "disabled". Everything
  // in the switch below can count on an enabled, visible control.
  if (!IsWindowEnabled(control)) {
    AddProblem(Where(templateId, step) + "disabled");
    return;
  }
  if (!IsWindowVisible(control)) {
    AddProblem(Where(templateId, step) + "hidden");
    return;
  }
  std::u16string cls = WindowClassName(control);
  switch (step.kind) {
    case Kind::Type: {
      if (cls != WC_EDITW || (StyleOf(control) & ES_READONLY) != 0) {
        AddProblem(Where(templateId, step) + "not an edit box to type into");
        return;
      }
      // The focus moves before the text changes, so the control losing it is told first, as when a
      // user goes from one field to the next.
      SetFocus(control);
      auto limit = static_cast<std::size_t>(SendMessageW(control, EM_GETLIMITTEXT, 0, 0));
      // The new text replaces the old one whole and is cut to the edit's limit: "hello" with a
      // limit of 3 leaves "hel". The limit has to be applied here, since setting the text from
      // code is not held back by it.
      std::u16string text = step.text.substr(0, std::min(limit, step.text.size()));
      SetWindowTextW(control, text.c_str());
      return;
    }
    case Kind::Click:
      // A static that notifies (a link) takes a click as a button does; a plain one does not.
      if (cls == WC_STATICW && (StyleOf(control) & SS_NOTIFY) != 0) {
        NotifyParent(control, STN_CLICKED);
        return;
      }
      if (cls != WC_BUTTONW) {
        AddProblem(Where(templateId, step) + "not a button");
        return;
      }
      // Sent, not posted: the call returns only after the button and its parent have dealt with
      // the click.
      SendMessageW(control, BM_CLICK, 0, 0);
      return;
    case Kind::Check:
      if (cls != WC_BUTTONW) {
        AddProblem(Where(templateId, step) + "not a check box");
        return;
      }
      // The box is clicked only when its state differs from the wanted one, so a step that asks
      // for the present state causes no notification. An indeterminate box counts as not checked
      // and stays as it is for value 0.
      if ((SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED) != (step.value != 0)) {
        SendMessageW(control, BM_CLICK, 0, 0);
      }
      return;
    case Kind::Pick:
      if (cls == WC_LISTBOXW) {
        RECT item;
        if (SendMessageW(control, LB_GETITEMRECT, static_cast<WPARAM>(step.value),
                         reinterpret_cast<LPARAM>(&item)) == LB_ERR) {
          AddProblem(Where(templateId, step) + "no such list-box item");
          return;
        }
        // One pixel inside the corner keeps the click on this item and off the one above. The list
        // box changes its own selection when the posted click arrives.
        ClickAt(control, POINT{item.left + 1, item.top + 1});
        return;
      }
      // The class is tested first, so CB_SETCURSEL is sent to combo boxes only.
      if (cls != WC_COMBOBOXW ||
          SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(step.value), 0) == CB_ERR) {
        AddProblem(Where(templateId, step) + "no such combo-box item");
        return;
      }
      // CB_SETCURSEL does not tell the parent of the change, so the notification a user's pick
      // would cause is sent by hand.
      NotifyParent(control, CBN_SELCHANGE);
      return;
    case Kind::SelectItems: {
      if (cls != WC_LISTVIEWW) {
        AddProblem(Where(templateId, step) + "not a list view");
        return;
      }
      int count = ListView_GetItemCount(control);
      // Every row is set one way or the other, so the step's list replaces the old selection: {0,
      // 2} in a list of four selects rows 0 and 2 and clears 1 and 3, and an empty list clears
      // all. The mask leaves the rows' other states alone.
      for (int i = 0; i < count; ++i) {
        bool wanted = std::find(step.items.begin(), step.items.end(), i) != step.items.end();
        ListView_SetItemState(control, i, wanted ? LVIS_SELECTED : 0, LVIS_SELECTED);
      }
      // Bad row numbers are noted one by one after the valid ones have been applied; they do not
      // cancel the step.
      for (int item : step.items) {
        if (item < 0 || item >= count) AddProblem(Where(templateId, step) + "no such item");
      }
      return;
    }
    case Kind::RowClick: {
      RECT cell;
      // The items are the row and then the column. Their count is checked before they are used as
      // indexes, and the rectangle request fails for a cell the list does not have.
      if (cls != WC_LISTVIEWW || step.items.size() != 2 ||
          !ListView_GetSubItemRect(control, step.items[0], step.items[1], LVIR_LABEL, &cell)) {
        AddProblem(Where(templateId, step) + "no such list-view row or column");
        return;
      }
      const POINT middle{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
      if (step.value == 2)
        DoubleClickAt(control, middle);
      else
        ClickAt(control, middle);
      return;
    }
    case Kind::TreeClick: {
      HTREEITEM item = cls == WC_TREEVIEWW ? TreeItemAt(control, step.items) : nullptr;
      if (item == nullptr) {
        AddProblem(Where(templateId, step) + "no such tree item");
        return;
      }
      // This opens collapsed parents and scrolls if needed, and must come before the rectangle is
      // read, because an item that is not visible has none.
      TreeView_EnsureVisible(control, item);
      RECT label;
      TreeView_GetItemRect(control, item, &label, TRUE);
      // The check box lies just left of the label.
      POINT at{step.value != 0 ? label.left - 8 : label.left + 2, label.top + 8};
      ClickAt(control, at);
      return;
    }
    case Kind::Date: {
      SYSTEMTIME t{};
      // The six items are year, month, day, hour, minute and second. With any other count the time
      // stays all zero and is left for the checks below.
      if (step.items.size() == 6) {
        t.wYear = static_cast<WORD>(step.items[0]);
        t.wMonth = static_cast<WORD>(step.items[1]);
        t.wDay = static_cast<WORD>(step.items[2]);
        t.wHour = static_cast<WORD>(step.items[3]);
        t.wMinute = static_cast<WORD>(step.items[4]);
        t.wSecond = static_cast<WORD>(step.items[5]);
      }
      // A month calendar is worked by clicks on its arrows and days, so no notification is sent
      // from here, unlike for the picker below.
      if (cls == MONTHCAL_CLASSW) {
        if (!ClickCalendarDay(control, CalendarDayOf(t))) {
          AddProblem(Where(templateId, step) + "not a day this calendar shows");
        }
        return;
      }
      if (cls != DATETIMEPICK_CLASSW || !DateTime_SetSystemtime(control, GDT_VALID, &t)) {
        AddProblem(Where(templateId, step) + "not a date this picker takes");
        return;
      }
      NMDATETIMECHANGE nm;
      nm.dwFlags = GDT_VALID;
      // The date is read back so that the notification carries what the picker now holds. It is
      // sent by hand because setting the date from code does not notify the parent.
      DateTime_GetSystemtime(control, &nm.st);
      SendNotify(control, DTN_DATETIMECHANGE, nm.nmhdr);
      return;
    }
    case Kind::Month: {
      if (cls != MONTHCAL_CLASSW) {
        AddProblem(Where(templateId, step) + "not a month calendar");
        return;
      }
      const MonthCalendarLayout layout = CalendarLayout(control);
      // Only the sign of the value counts: 1 and 3 both click the next arrow once, and zero or
      // less clicks the previous one.
      ClickNow(control, step.value > 0 ? layout.NextArrow() : layout.PreviousArrow());
      return;
    }
    default:
      return;
  }
}

namespace {

// Controls of a visible page are added to the same flat list as the sheet's own, without an entry
// for the page itself. A hidden page is left out whole, while a hidden control of any other class
// is still recorded.
void SnapshotControls(HWND dialog, ShownDialog& shown) {
  for (HWND control : WindowTable::Instance().Children(dialog)) {
    if (WindowClassName(control) == WC_DIALOGW) {
      // A property-sheet page: its controls, while it is the one shown.
      if (IsWindowVisible(control)) SnapshotControls(control, shown);
      continue;
    }
    ShownControl c;
    c.id = GetDlgCtrlID(control);
    c.className = WindowClassName(control);
    c.enabled = IsWindowEnabled(control) != FALSE;
    c.text = TextOf(control);
    // The mask keeps the length: "abc" is recorded as "***".
    if (c.className == WC_EDITW && (StyleOf(control) & ES_PASSWORD) != 0) {
      c.text.assign(c.text.size(), u'*');  // the record never holds a typed password
    }
    if (c.className == WC_BUTTONW) {
      c.checked = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    } else if (c.className == WC_COMBOBOXW) {
      LRESULT count = SendMessageW(control, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        c.items.push_back(ComboItemText(control, static_cast<int>(i)).str());
      }
    } else if (c.className == WC_LISTBOXW) {
      LRESULT count = SendMessageW(control, LB_GETCOUNT, 0, 0);
      // An owner-drawn list box without LBS_HASSTRINGS keeps the program's own values in place of
      // strings, so there is no text to ask for and its items stay empty.
      bool strings = (StyleOf(control) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) == 0 ||
                     (StyleOf(control) & LBS_HASSTRINGS) != 0;
      for (LRESULT i = 0; strings && i < count; ++i) {
        c.items.push_back(ListBoxItemText(control, static_cast<int>(i)).str());
      }
    } else if (c.className == WC_TREEVIEWW) {
      SnapshotTree(control, TreeView_GetRoot(control), 0, c);
    } else if (c.className == DATETIMEPICK_CLASSW) {
      SYSTEMTIME t{};
      // A picker whose check box is off answers GDT_NONE, and then no item is recorded.
      if (DateTime_GetSystemtime(control, &t) == GDT_VALID) c.items.push_back(DateText(t));
    } else if (c.className == MONTHCAL_CLASSW) {
      SYSTEMTIME t{};
      // Only the day is kept: "2024-03-05 00:00:00" becomes "2024-03-05".
      if (MonthCal_GetCurSel(control, &t)) c.items.push_back(DateText(t).substr(0, 10));
    } else if (c.className == PROGRESS_CLASSW) {
      // The position in decimal digits replaces the window text, so a record shows how far the bar
      // has come.
      std::string pos = std::to_string(SendMessageW(control, PBM_GETPOS, 0, 0));
      c.text.assign(pos.begin(), pos.end());
    } else if (c.className == WC_LISTVIEWW) {
      int count = ListView_GetItemCount(control);
      // Column 0 alone is recorded, one item for each row.
      for (int i = 0; i < count; ++i) c.items.push_back(ListViewItemText(control, i, 0).str());
    }
    shown.controls.push_back(std::move(c));
  }
}

}  // namespace

ShownDialog Snapshot(HWND dialog, int templateId) {
  ShownDialog shown;
  shown.templateId = templateId;
  shown.caption = TextOf(dialog);
  GetWindowRect(dialog, &shown.rect);
  // A window without a menu bar leaves the field as ShownDialog sets it up; the same goes for the
  // system menu.
  if (HMENU bar = GetMenu(dialog)) shown.menuBar = ViewMenu(bar);
  if (HMENU system = GetSystemMenu(dialog, FALSE)) shown.systemMenu = ViewMenu(system);
  SnapshotControls(dialog, shown);
  return shown;
}

}  // namespace platform::ui::detail

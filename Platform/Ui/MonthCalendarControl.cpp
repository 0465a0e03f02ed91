// The month calendar: one selected day (today's local date when created) and the month on show
// (the selected day's, until the user turns it). A click on an arrow turns the month and moves
// the selection to the same day of the new month (the last day when the month is shorter),
// telling the parent with MCN_SELCHANGE; a click on a day selects it (a neighbour month's day
// brings its month into view) and tells the parent MCN_SELCHANGE when the day changed, then
// MCN_SELECT. A disabled calendar takes no click. Colours not set follow the system colours of
// the scheme in force. Not provided: ranges of days, several months at once, the "today" line,
// keyboard use, day states, a first day of the week other than Monday.
#include <array>
#include <chrono>
#include <memory>
#include <optional>

#include "Platform/Gdi/WindowPainting.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Controls.h"
#include "Platform/Ui/MonthCalendarLayout.h"
#include "Platform/Ui/WindowFonts.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui {
namespace {

using namespace std::chrono;

constexpr int kColorParts = MCSC_TRAILINGTEXT + 1;

class MonthCalendarState : public WindowObject {
 public:
  MonthCalendarState() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    selected = CalendarDayOf(now);
    shown = year_month{selected.year(), selected.month()};
  }
  year_month_day selected;
  year_month shown;
  std::array<std::optional<COLORREF>, kColorParts> colors;
};

std::shared_ptr<MonthCalendarState> StateOf(HWND hwnd) {
  return WindowObjectOf<MonthCalendarState>(hwnd);
}

// What each part shows until the program sets a colour: the window with its text, the grey
// text for the neighbour months, the highlight for the title.
COLORREF DefaultColor(int part) {
  switch (part) {
    case MCSC_TEXT:
      return GetSysColor(COLOR_WINDOWTEXT);
    case MCSC_TITLEBK:
      return GetSysColor(COLOR_HIGHLIGHT);
    case MCSC_TITLETEXT:
      return GetSysColor(COLOR_HIGHLIGHTTEXT);
    case MCSC_TRAILINGTEXT:
      return GetSysColor(COLOR_GRAYTEXT);
    default:
      return GetSysColor(COLOR_WINDOW);
  }
}

MonthCalendarLayout LayoutOf(HWND hwnd, const MonthCalendarState& s) {
  RECT client;
  GetClientRect(hwnd, &client);
  return MonthCalendarLayout(FontOf(hwnd), client, s.shown);
}

void Notify(HWND hwnd, UINT code, year_month_day day) {
  NMSELCHANGE nm;
  nm.stSelStart = SystemTimeOf(day);
  nm.stSelEnd = nm.stSelStart;
  SendNotify(hwnd, code, nm.nmhdr);
}

void TurnMonth(HWND hwnd, MonthCalendarState& s, int by) {
  const year_month month = s.shown + months{by};
  if (!IsCalendarDay(year_month_day{month / 1})) return;
  s.shown = month;
  const year_month_day last{month / std::chrono::last};
  s.selected = month / std::min(s.selected.day(), last.day());
  InvalidateRect(hwnd, nullptr, FALSE);
  Notify(hwnd, MCN_SELCHANGE, s.selected);
}

void PickDay(HWND hwnd, MonthCalendarState& s, year_month_day day) {
  const bool changed = day != s.selected;
  s.selected = day;
  s.shown = year_month{day.year(), day.month()};
  InvalidateRect(hwnd, nullptr, FALSE);
  if (changed) Notify(hwnd, MCN_SELCHANGE, day);
  Notify(hwnd, MCN_SELECT, day);
}

void OnClick(HWND hwnd, MonthCalendarState& s, POINT at) {
  if (!IsWindowEnabled(hwnd)) return;
  year_month_day day{};
  switch (LayoutOf(hwnd, s).HitTest(at, day)) {
    case MCHT_TITLEBTNPREV:
      return TurnMonth(hwnd, s, -1);
    case MCHT_TITLEBTNNEXT:
      return TurnMonth(hwnd, s, 1);
    case MCHT_CALENDARDATE:
    case MCHT_CALENDARDATEPREV:
    case MCHT_CALENDARDATENEXT:
      if (IsCalendarDay(day)) PickDay(hwnd, s, day);
      return;
    default:
      return;
  }
}

}  // namespace

LRESULT MonthCalendarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto state = StateOf(hwnd);
  MonthCalendarState& s = *state;
  switch (message) {
    case WM_CREATE:
      return 0;
    case MCM_GETCURSEL: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (out == nullptr) return FALSE;
      *out = SystemTimeOf(s.selected);
      return TRUE;
    }
    case MCM_SETCURSEL: {
      auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (in == nullptr || !IsCalendarDay(CalendarDayOf(*in))) return FALSE;
      s.selected = CalendarDayOf(*in);
      s.shown = year_month{s.selected.year(), s.selected.month()};
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case MCM_GETMONTHRANGE: {
      auto* range = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (range == nullptr) return 0;
      if (wParam == GMR_DAYSTATE) {
        const MonthCalendarLayout layout = LayoutOf(hwnd, s);
        const year_month_day first = layout.DayAt(0);
        const year_month_day last = layout.DayAt(MonthCalendarLayout::kCells - 1);
        range[0] = SystemTimeOf(first);
        range[1] = SystemTimeOf(last);
        return (year_month{last.year(), last.month()} - year_month{first.year(), first.month()})
                   .count() +
               1;
      }
      range[0] = SystemTimeOf(s.shown / 1);
      range[1] = SystemTimeOf(year_month_day{s.shown / std::chrono::last});
      return 1;
    }
    case MCM_GETMINREQRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (out == nullptr) return FALSE;
      const SIZE size = MonthCalendarLayout::MinimumSize(FontOf(hwnd));
      *out = RECT{0, 0, size.cx, size.cy};
      return TRUE;
    }
    case MCM_SETCOLOR:
    case MCM_GETCOLOR: {
      const auto part = static_cast<int>(wParam);
      if (part < 0 || part >= kColorParts) return static_cast<LRESULT>(-1);
      const COLORREF previous = s.colors[part].value_or(DefaultColor(part));
      if (message == MCM_SETCOLOR) {
        s.colors[part] = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return previous;
    }
    case MCM_HITTEST: {
      auto* info = reinterpret_cast<MCHITTESTINFO*>(lParam);
      if (info == nullptr) return static_cast<LRESULT>(-1);
      year_month_day day{};
      info->uHit = LayoutOf(hwnd, s).HitTest(info->pt, day);
      if ((info->uHit & MCHT_CALENDARDATE) == MCHT_CALENDARDATE) info->st = SystemTimeOf(day);
      return info->uHit;
    }
    case WM_LBUTTONDOWN:
      OnClick(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::ui

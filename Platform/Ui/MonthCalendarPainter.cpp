/*
 * Paints the calendar from what the control answers to messages: its visible range, its selection
 * and its part colours. A fresh layout is built from these on each call, so no geometry is kept
 * between paints. Fills cover what is under them, which sets the order: background and title band,
 * the title's texts, then the grid, the weekday names, the rule and the day cells.
 */
#include "Platform/Ui/MonthCalendarPainter.h"

#include <chrono>
#include <string>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/MonthCalendarLayout.h"
#include "Platform/Ui/PaintKit.h"
#include "Platform/Ui/WindowFonts.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui {
namespace {

using namespace std::chrono;
using namespace paint;

constexpr UINT kCentred = DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX;

constexpr const char16_t* kMonthNames[] = {u"January",   u"February", u"March",    u"April",
                                           u"May",       u"June",     u"July",     u"August",
                                           u"September", u"October",  u"November", u"December"};
// Monday first, to match the layout's column 0.
constexpr const char16_t* kWeekdayNames[] = {u"Mo", u"Tu", u"We", u"Th", u"Fr", u"Sa", u"Su"};

// Decimal digits are ASCII, so each char widens to the same UTF-16 unit.
std::u16string Number(unsigned value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

void PaintMonthCalendar(HWND hwnd, HDC hdc, RECT r) {
  SYSTEMTIME range[2] = {};
  SYSTEMTIME selection{};
  // GMR_VISIBLE leaves out partly shown neighbour months, so range[0] falls in the month to lay
  // out.
  SendMessageW(hwnd, MCM_GETMONTHRANGE, GMR_VISIBLE, reinterpret_cast<LPARAM>(range));
  MonthCal_GetCurSel(hwnd, &selection);
  const year_month_day first = CalendarDayOf(range[0]);
  const MonthCalendarLayout layout(FontOf(hwnd), r, year_month{first.year(), first.month()});
  // A selection left zeroed becomes month 0, day 0, which equals no cell's day, and nothing is
  // marked.
  const year_month_day selected = CalendarDayOf(selection);

  const bool enabled = IsWindowEnabled(hwnd) != FALSE;
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
  auto color = [&](int part) { return MonthCal_GetColor(hwnd, part); };
  const COLORREF text = enabled ? color(MCSC_TEXT) : grey;
  const COLORREF trailing = enabled ? color(MCSC_TRAILINGTEXT) : grey;
  const COLORREF titleBack = enabled ? color(MCSC_TITLEBK) : GetSysColor(COLOR_BTNFACE);
  const COLORREF titleText = enabled ? color(MCSC_TITLETEXT) : grey;

  // The background and month colours stay the program's even when the control is disabled.
  Fill(hdc, r, color(MCSC_BACKGROUND));
  Fill(hdc, layout.Title(), titleBack);
  const unsigned monthNumber = static_cast<unsigned>(layout.Month().month());
  const std::u16string title = std::u16string(kMonthNames[monthNumber - 1]) + u" " +
                               Number(static_cast<unsigned>(int{layout.Month().year()}));
  // Centring between the arrows keeps the title's text in the space they leave.
  const RECT between{layout.PreviousArrow().right, layout.Title().top, layout.NextArrow().left,
                     layout.Title().bottom};
  Text(hdc, title, between, kCentred, titleText);
  Text(hdc, u"\u25C2", layout.PreviousArrow(), kCentred, titleText);
  Text(hdc, u"\u25B8", layout.NextArrow(), kCentred, titleText);

  Fill(hdc, layout.Grid(), color(MCSC_MONTHBK));
  for (int column = 0; column < 7; ++column) {
    Text(hdc, kWeekdayNames[column], layout.WeekdayCell(column), kCentred, text);
  }
  Fill(hdc, layout.Rule(), trailing);
  for (int i = 0; i < MonthCalendarLayout::kCells; ++i) {
    const year_month_day day = layout.DayAt(i);
    const bool inMonth = year_month{day.year(), day.month()} == layout.Month();
    COLORREF ink = inMonth ? text : trailing;
    const RECT cell = layout.Cell(i);
    if (day == selected) {
      // The selected day stands out in the title's colours.
      Fill(hdc, cell, titleBack);
      // When disabled the mark is only face colour, so an outline sets it off from the grid.
      if (!enabled) Frame(hdc, cell, grey);
      // This overrides the trailing colour too, when the selected day belongs to a neighbour
      // month.
      ink = titleText;
    }
    Text(hdc, Number(static_cast<unsigned>(day.day())), cell, kCentred, ink);
  }
}

}  // namespace platform::ui

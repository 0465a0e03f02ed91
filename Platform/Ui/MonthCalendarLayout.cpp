/*
 * Works out the calendar's title and grid rectangles once, in the constructor, from the font's
 * metrics and the client area; arrows, cells and the rule are cut from those two on request. Dates
 * hang on one stored day, that of cell 0: a cell's day is that date plus its index, and IndexOf
 * takes the difference back. HitTest asks the same rectangle methods as the painter, so a click
 * lands on what is drawn there.
 */
#include "Platform/Ui/MonthCalendarLayout.h"

#include <algorithm>

#include "Platform/Ui/CommCtrl.h"

namespace platform::ui {

using namespace std::chrono;

MonthCalendarLayout::Metrics MonthCalendarLayout::MetricsOf(HFONT font) {
  const SIZE letters = platform::gdi::FontCharacterSize(font);
  // Halves the width per 26 with rounding: a cx of 312 gives (12 + 1) / 2 = 6. With a line of 13
  // the metrics are then pad 3, cell 21 by 16 and title 21.
  const int average = std::max<int>(4, (letters.cx / 26 + 1) / 2);
  const int line = std::max<int>(8, letters.cy);
  // A cell holds two digits or a two-letter weekday name with room on both sides; the title band
  // holds a line and a half, so that its arrows are large enough to hit.
  return Metrics{std::max(2, average / 2), average * 3 + average / 2, line + line / 4,
                 line * 3 / 2 + 2};
}

SIZE MonthCalendarLayout::MinimumSize(HFONT font) {
  const Metrics m = MetricsOf(font);
  // Pads lie above the title, between title and grid, and below the grid; the added row holds the
  // weekday names and the last pixel the rule.
  return SIZE{2 * m.pad + 7 * m.cellWidth,
              3 * m.pad + m.titleHeight + (kWeeks + 1) * m.rowHeight + 1};
}

MonthCalendarLayout::MonthCalendarLayout(HFONT font, RECT client, year_month month)
    : m_month(month), m_metrics(MetricsOf(font)) {
  const SIZE size = MinimumSize(font);
  // In a client that is too small the offset stays 0, so the calendar is cut at the right and
  // bottom, not at the left.
  const int left = client.left + std::max<int>(0, (client.right - client.left - size.cx) / 2);
  const int top = client.top + std::max<int>(0, (client.bottom - client.top - size.cy) / 2);
  m_frame = RECT{left, top, left + size.cx, top + size.cy};
  const Metrics& m = m_metrics;
  m_title = RECT{left + m.pad, top + m.pad, m_frame.right - m.pad, top + m.pad + m.titleHeight};
  m_grid = RECT{m_title.left, m_title.bottom + m.pad, m_title.right, m_frame.bottom - m.pad};
  // The first row starts on the Monday on or before the month's first day.
  const sys_days first{month / 1};
  // Weekday subtraction wraps to 0 to 6, so a Sunday the 1st goes back six days. Even then 6 + 31
  // = 37 cells hold the whole month.
  m_firstCell = first - (weekday{first} - Monday);
}

RECT MonthCalendarLayout::PreviousArrow() const {
  return RECT{m_title.left, m_title.top, m_title.left + m_metrics.titleHeight, m_title.bottom};
}

RECT MonthCalendarLayout::NextArrow() const {
  return RECT{m_title.right - m_metrics.titleHeight, m_title.top, m_title.right, m_title.bottom};
}

RECT MonthCalendarLayout::WeekdayCell(int column) const {
  const int left = m_grid.left + column * m_metrics.cellWidth;
  return RECT{left, m_grid.top, left + m_metrics.cellWidth, m_grid.top + m_metrics.rowHeight};
}

RECT MonthCalendarLayout::Rule() const {
  const int y = m_grid.top + m_metrics.rowHeight;
  return RECT{m_grid.left + m_metrics.pad, y, m_grid.right - m_metrics.pad, y + 1};
}

RECT MonthCalendarLayout::Cell(int index) const {
  const int left = m_grid.left + (index % 7) * m_metrics.cellWidth;
  // The extra pixel steps over the rule.
  const int top = m_grid.top + m_metrics.rowHeight + 1 + (index / 7) * m_metrics.rowHeight;
  return RECT{left, top, left + m_metrics.cellWidth, top + m_metrics.rowHeight};
}

year_month_day MonthCalendarLayout::DayAt(int index) const {
  return year_month_day{m_firstCell + days{index}};
}

int MonthCalendarLayout::IndexOf(year_month_day day) const {
  // An invalid date has no dependable sys_days value.
  if (!day.ok()) return -1;
  const auto offset = (sys_days{day} - m_firstCell).count();
  return offset >= 0 && offset < kCells ? static_cast<int>(offset) : -1;
}

namespace {

bool Inside(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

// The arrows lie inside the title, so they are tested before it. |day| stays untouched outside the
// day cells.
UINT MonthCalendarLayout::HitTest(POINT point, year_month_day& day) const {
  if (Inside(PreviousArrow(), point)) return MCHT_TITLEBTNPREV;
  if (Inside(NextArrow(), point)) return MCHT_TITLEBTNNEXT;
  if (Inside(m_title, point)) return MCHT_TITLEBK;
  for (int column = 0; column < 7; ++column) {
    if (Inside(WeekdayCell(column), point)) return MCHT_CALENDARDAY;
  }
  for (int i = 0; i < kCells; ++i) {
    if (!Inside(Cell(i), point)) continue;
    day = DayAt(i);
    const year_month month{day.year(), day.month()};
    if (month < m_month) return MCHT_CALENDARDATEPREV;
    if (month > m_month) return MCHT_CALENDARDATENEXT;
    return MCHT_CALENDARDATE;
  }
  return Inside(m_frame, point) ? MCHT_CALENDARBK : MCHT_NOWHERE;
}

year_month_day CalendarDayOf(const SYSTEMTIME& time) {
  return year_month_day{year{time.wYear}, month{time.wMonth}, std::chrono::day{time.wDay}};
}

SYSTEMTIME SystemTimeOf(year_month_day day) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(static_cast<int>(day.year()));
  t.wMonth = static_cast<WORD>(static_cast<unsigned>(day.month()));
  t.wDay = static_cast<WORD>(static_cast<unsigned>(day.day()));
  // c_encoding counts from Sunday as 0, as wDayOfWeek does; |day| must be valid.
  t.wDayOfWeek = static_cast<WORD>(weekday{sys_days{day}}.c_encoding());
  return t;
}

bool IsCalendarDay(year_month_day day) {
  return day.ok() && day.year() >= year{1601} && day.year() <= year{9999};
}

}  // namespace platform::ui

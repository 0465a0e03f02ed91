// Where the month calendar's parts lie, for the control (hit testing, its minimum size), its
// painter and the scripted user (where a click goes): a title band with the month and year
// between a previous and a next arrow, a row of weekday names over a rule, then six weeks of
// seven day cells, Monday first, the first row holding the month's first day and the cells
// before and after the month holding the neighbour months' days. Sizes follow the control's
// font, so the calendar grows with the screen's resolution; a client larger than the minimum
// keeps the calendar centred in it. Internal to the dialog runtime.
#pragma once

#include <chrono>

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Win32/Time.h"
#include "Platform/Win32/WinUser.h"

namespace platform::ui {

class MonthCalendarLayout {
 public:
  static constexpr int kWeeks = 6;
  static constexpr int kCells = kWeeks * 7;

  // The calendar of |month| drawn with |font| in a client area of |client|.
  MonthCalendarLayout(HFONT font, RECT client, std::chrono::year_month month);

  // The smallest client area that shows every part whole with |font|.
  static SIZE MinimumSize(HFONT font);

  std::chrono::year_month Month() const { return m_month; }
  // The calendar's own area (the title and the grid) inside the client area.
  RECT Frame() const { return m_frame; }
  RECT Title() const { return m_title; }
  RECT PreviousArrow() const;
  RECT NextArrow() const;
  // The weekday name of |column| (0 = Monday) above the days.
  RECT WeekdayCell(int column) const;
  // The line between the weekday names and the days.
  RECT Rule() const;
  // The area behind the weekday names and the days.
  RECT Grid() const { return m_grid; }
  RECT Cell(int index) const;
  std::chrono::year_month_day DayAt(int index) const;
  // The cell of |day|, -1 when the grid does not show it.
  int IndexOf(std::chrono::year_month_day day) const;
  // The part under |point| as an MCHT_ value; |day| is set for a day cell.
  UINT HitTest(POINT point, std::chrono::year_month_day& day) const;

 private:
  struct Metrics {
    int pad;
    int cellWidth;
    int rowHeight;
    int titleHeight;
  };
  static Metrics MetricsOf(HFONT font);

  std::chrono::year_month m_month;
  Metrics m_metrics;
  RECT m_frame;
  RECT m_title;
  RECT m_grid;
  std::chrono::sys_days m_firstCell;
};

// The date part of |time| as a calendar day (not checked for validity).
std::chrono::year_month_day CalendarDayOf(const SYSTEMTIME& time);
// |day| as a SYSTEMTIME at midnight, its day of the week filled in.
SYSTEMTIME SystemTimeOf(std::chrono::year_month_day day);
// A day the calendar can show: a valid date of the years 1601 to 9999.
bool IsCalendarDay(std::chrono::year_month_day day);

}  // namespace platform::ui

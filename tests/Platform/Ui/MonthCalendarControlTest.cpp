// The month calendar as a user and a program meet it: days picked by the scripted user (by
// clicks on its arrows and cells, from a test's script and from an answers file) reaching the
// parent as MCN_SELCHANGE and MCN_SELECT, the neighbour months' days, a disabled calendar, the
// colours a program sets and how they are drawn, and the minimum size at two resolutions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Gdi/WindowPainting.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/ControlPainter.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/Windows.h"
#include "tests/Support/TestRoot.h"

namespace {

using platform::gdi::DrawnText;
using platform::ui::ScriptedUi;
using platform::ui::UiScript;

// These two ids must match the numbers in the dialogs.txt that SetUp writes: dialog 60 holding
// monthcalendar 70.
constexpr int kCalendar = 70;
constexpr int kDialog = 60;

// Takes just the date fields, padded with zeros, so days compare as plain strings: 14 May 2024
// gives "2024-05-14". The time and wDayOfWeek play no part in it.
std::string DayText(const SYSTEMTIME& t) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", t.wYear, t.wMonth, t.wDay);
  return buffer;
}

// Checks nothing, so a test can also build a day that does not exist, such as 2023-02-29.
// wDayOfWeek stays 0 whatever the date is.
SYSTEMTIME Day(int year, int month, int day) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  return t;
}

// What the parent heard and what it read at OK.
struct Heard {
  // Given to the calendar in WM_INITDIALOG, and compared by Run with the day in the dialog's
  // record, so it must be set before Run.
  SYSTEMTIME start = Day(2024, 5, 14);
  // Read once, in WM_INITDIALOG; setting it while the dialog is open has no effect.
  bool disabled = false;
  std::vector<std::string> notifications;  // "change <day>" and "select <day>"
  // Stays empty until the dialog gets IDOK, so an empty string means OK was not reached.
  std::string selectedAtOk;
};
// Global because Run passes 0 as the dialog's init parameter, which leaves the dialog procedure no
// pointer of its own. The notifications pile up, so it has to be reset before each run whose list
// is checked.
Heard g_heard;

INT_PTR CalendarDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      // A day set by the program is not announced to the parent: the expected lists below hold no
      // entry for the start day.
      MonthCal_SetCurSel(GetDlgItem(dlg, kCalendar), &g_heard.start);
      if (g_heard.disabled) EnableWindow(GetDlgItem(dlg, kCalendar), FALSE);
      return TRUE;
    case WM_NOTIFY: {
      // The cast comes before the sender is known. That works because NMHDR is the first member of
      // each notification structure; the fields after it are read once idFrom shows that the
      // calendar sent it.
      const auto* nm = reinterpret_cast<const NMSELCHANGE*>(lParam);
      if (nm->nmhdr.idFrom != kCalendar) return FALSE;
      EXPECT_EQ(DayText(nm->stSelStart), DayText(nm->stSelEnd)) << "one day is a whole selection";
      if (nm->nmhdr.code == MCN_SELCHANGE) {
        g_heard.notifications.push_back("change " + DayText(nm->stSelStart));
      }
      if (nm->nmhdr.code == MCN_SELECT) {
        g_heard.notifications.push_back("select " + DayText(nm->stSelStart));
      }
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        SYSTEMTIME t{};
        // Read while the dialog still exists; once DialogBoxParamW has returned there is no
        // calendar left to ask.
        MonthCal_GetCurSel(GetDlgItem(dlg, kCalendar), &t);
        g_heard.selectedAtOk = DayText(t);
        EndDialog(dlg, IDOK);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

// For tests that send messages to the calendar themselves and need nothing from the parent.
INT_PTR PlainDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class MonthCalendarControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = m_root.path() / "res" / "CalendarRes";
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before LoadLibraryW looks for it. The folder's name is that of the library without its
    // extension.
    std::ofstream(dir / "dialogs.txt") << "dialog 60 \"Calendar\" 0 0 200 160\n"
                                          "  monthcalendar 70 \"\" 5 5 140 130\n"
                                          "  defbutton 1 \"OK\" 150 140 40 14\nend\n";
    platform::ui::AddResourceSearchFolder(m_root.path() / "res");
    m_hRes = LoadLibraryW(u"CalendarRes.dll");
    ASSERT_NE(m_hRes, nullptr);
    g_heard = Heard{};
  }
  void TearDown() override {
    FreeLibrary(m_hRes);
    // The resolution test sets this for the whole process. Removing it here also covers a test
    // that a failed ASSERT ends early.
    unsetenv("TAMBER_SCREEN_DPI");
  }

  // Runs the dialog under |script|; the problems the script met. The dialog's record shows the
  // day the calendar started with.
  std::vector<std::string> Run(UiScript script) {
    // The OK click is added last to every script, otherwise the modal dialog would have no step
    // that ends it. The scripted user must be in place before DialogBoxParamW, which does not
    // return until the dialog closes.
    ScriptedUi ui(script.Click(IDOK));
    EXPECT_EQ(DialogBoxParamW(m_hRes, MAKEINTRESOURCEW(kDialog), nullptr, CalendarDlgProc, 0),
              IDOK);
    const auto dialogs = ui.Dialogs();
    const std::string start = DayText(g_heard.start);
    std::vector<std::u16string> recorded;
    // When no dialog was recorded this walks an empty list instead of reading dialogs[0], and the
    // comparison below then fails without a crash.
    for (const auto& control :
         dialogs.empty() ? std::vector<platform::ui::ShownControl>{} : dialogs[0].controls) {
      if (control.id == kCalendar) recorded = control.items;
    }
    // Copying char by char into UTF-16 is enough here, as the day holds nothing but digits and
    // hyphens.
    EXPECT_EQ(recorded, std::vector<std::u16string>{std::u16string(start.begin(), start.end())});
    return ui.Problems();
  }

  // The dialog is modeless, so this returns at once and the test drives the calendar with
  // messages. The caller must destroy |dialog|, which takes the calendar with it.
  HWND OpenCalendar(HWND& dialog) {
    dialog = CreateDialogParamW(m_hRes, MAKEINTRESOURCEW(kDialog), nullptr, PlainDialogProc, 0);
    return GetDlgItem(dialog, kCalendar);
  }

  tamber::test::TestRoot m_root;
  HINSTANCE m_hRes = nullptr;
};

TEST_F(MonthCalendarControlTest, PicksAndTurnsReachTheParentAndMoveTheSelection) {
  struct Case {
    const char* name;
    SYSTEMTIME start;
    UiScript script;
    std::vector<std::string> heard;
    const char* selected;
  };
  // A turn of the month is heard as a change without a select; a click on a day adds the select.
  // In the last case February 2024 to November 2023 is three turns, so three changes on the 10th
  // come before the click on the 3rd. The fourth case ends on the 29th because 2024 is a leap
  // year.
  const Case cases[] = {
      {"a day of the month on show",
       Day(2024, 5, 14),
       UiScript().SetDate(kCalendar, 2024, 5, 20),
       {"change 2024-05-20", "select 2024-05-20"},
       "2024-05-20"},
      {"the selected day again: no change, still a pick",
       Day(2024, 5, 14),
       UiScript().SetDate(kCalendar, 2024, 5, 14),
       {"select 2024-05-14"},
       "2024-05-14"},
      {"next month: the same day there",
       Day(2024, 5, 14),
       UiScript().TurnMonth(kCalendar, true),
       {"change 2024-06-14"},
       "2024-06-14"},
      {"previous month: its last day when it is shorter",
       Day(2024, 3, 31),
       UiScript().TurnMonth(kCalendar, false),
       {"change 2024-02-29"},
       "2024-02-29"},
      {"a year back: the arrows turn month by month, then the day is clicked",
       Day(2024, 2, 10),
       UiScript().SetDate(kCalendar, 2023, 11, 3),
       {"change 2024-01-10", "change 2023-12-10", "change 2023-11-10", "change 2023-11-03",
        "select 2023-11-03"},
       "2023-11-03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the notifications of the case before, which would otherwise be counted again.
    g_heard = Heard{};
    g_heard.start = c.start;
    EXPECT_TRUE(Run(c.script).empty());
    EXPECT_EQ(g_heard.notifications, c.heard);
    EXPECT_EQ(g_heard.selectedAtOk, c.selected);
  }
}

TEST_F(MonthCalendarControlTest, AnAnswersFilePicksADayAndTurnsTheMonth) {
  const auto file = m_root.path() / "answers.txt";
  // The steps run in order: 4 July is picked, then two turns back pass 4 June and end on 4 May,
  // the day expected at OK.
  std::ofstream(file) << "date 70 2024-07-04\nmonth 70 previous\nmonth 70 previous\n";
  std::string error;
  auto script = UiScript::FromAnswersFile(file, error);
  // Has to stop the test, since the script is dereferenced on the next line.
  ASSERT_TRUE(script) << error;
  EXPECT_TRUE(Run(*script).empty());
  EXPECT_EQ(g_heard.selectedAtOk, "2024-05-04");

  // A direction that is neither next nor previous, a missing direction, and a date with slashes in
  // place of hyphens.
  for (const char* wrong : {"month 70 sideways\n", "month 70\n", "date 70 2024/07/04\n"}) {
    // Opening the stream empties the file first, so each round reads just its own wrong line.
    std::ofstream(file) << wrong;
    EXPECT_FALSE(UiScript::FromAnswersFile(file, error)) << wrong;
  }
}

TEST_F(MonthCalendarControlTest,
       ANeighbourMonthsDayBringsItsMonthAndADisabledCalendarTakesNoClick) {
  HWND dialog = nullptr;
  HWND calendar = OpenCalendar(dialog);
  ASSERT_NE(calendar, nullptr);
  SYSTEMTIME may = Day(2024, 5, 14);
  ASSERT_TRUE(MonthCal_SetCurSel(calendar, &may));
  // May 2024 begins on a Wednesday: the first row shows April's 29th and 30th. Find the 30th.
  RECT client;
  GetClientRect(calendar, &client);
  MCHITTESTINFO hit;
  bool found = false;
  // Both loops test |found| before going on, so |hit| keeps the point and the day of the match for
  // the checks and clicks below.
  for (int y = 0; y < client.bottom && !found; ++y) {
    for (int x = 0; x < client.right && !found; ++x) {
      hit.pt = POINT{x, y};
      found = MonthCal_HitTest(calendar, &hit) == MCHT_CALENDARDATEPREV && hit.st.wDay == 30;
    }
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(hit.st.wMonth, 4);
  // The point was found in the calendar's client coordinates, which is what a mouse message
  // carries, so it needs no conversion.
  const LPARAM at = MAKELPARAM(static_cast<WORD>(hit.pt.x), static_cast<WORD>(hit.pt.y));

  EnableWindow(calendar, FALSE);
  // The message is sent straight to the control, past the system's own filter for disabled
  // windows, so it is the calendar that has to refuse it.
  SendMessageW(calendar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SYSTEMTIME t{};
  MonthCal_GetCurSel(calendar, &t);
  EXPECT_EQ(DayText(t), "2024-05-14") << "a disabled calendar ignores the click";

  EnableWindow(calendar, TRUE);
  // The same point still means 30 April, because the refused click left May on show.
  SendMessageW(calendar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  MonthCal_GetCurSel(calendar, &t);
  EXPECT_EQ(DayText(t), "2024-04-30");
  SYSTEMTIME range[2];
  // GMR_VISIBLE counts whole months and leaves out the neighbours' days, hence one month from its
  // first to its last day.
  EXPECT_EQ(SendMessageW(calendar, MCM_GETMONTHRANGE, GMR_VISIBLE, reinterpret_cast<LPARAM>(range)),
            1);
  EXPECT_EQ(DayText(range[0]), "2024-04-01") << "April is now on show";
  EXPECT_EQ(DayText(range[1]), "2024-04-30");
  DestroyWindow(dialog);

  // The scripted user meets the disabled calendar as a user would: it cannot pick.
  g_heard.disabled = true;
  // Only the calendar is disabled, so Run's click on OK still works. The one problem comes from
  // the pick, and the start day is what OK reads.
  const auto problems = Run(UiScript().SetDate(kCalendar, 2024, 5, 20));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("disabled"), std::string::npos);
  EXPECT_TRUE(g_heard.notifications.empty());
  EXPECT_EQ(g_heard.selectedAtOk, "2024-05-14");
}

TEST_F(MonthCalendarControlTest, InvalidDaysAndColourPartsAreRefused) {
  HWND dialog = nullptr;
  HWND calendar = OpenCalendar(dialog);
  SYSTEMTIME good = Day(2024, 5, 14);
  ASSERT_TRUE(MonthCal_SetCurSel(calendar, &good));
  // 2023 has no 29 February, there is no month 13 and no day 0. The last one is a well-formed date
  // that is refused for its year.
  for (const SYSTEMTIME& bad :
       {Day(2023, 2, 29), Day(2024, 13, 1), Day(2024, 4, 0), Day(1500, 1, 1)}) {
    EXPECT_FALSE(MonthCal_SetCurSel(calendar, &bad)) << DayText(bad);
  }
  SYSTEMTIME t{};
  // Read after all four refusals, to show that none of them disturbed the earlier selection.
  EXPECT_TRUE(MonthCal_GetCurSel(calendar, &t));
  EXPECT_EQ(DayText(t), "2024-05-14");
  // Counted from Sunday as 0. The day passed in had wDayOfWeek 0, so the 2 must have been worked
  // out by the calendar.
  EXPECT_EQ(t.wDayOfWeek, 2) << "a Tuesday";
  // The colour parts are numbered 0 to 5, so 6 and -1 lie just outside at either end. The value -1
  // cast to COLORREF is the answer for a refused part.
  EXPECT_EQ(MonthCal_SetColor(calendar, 6, RGB(1, 2, 3)), static_cast<COLORREF>(-1));
  EXPECT_EQ(MonthCal_GetColor(calendar, -1), static_cast<COLORREF>(-1));
  DestroyWindow(dialog);
}

// The colours a program sets come back from MCM_GETCOLOR and are the ones drawn: the title band,
// the month's background, the days of the month, the neighbour months' days, and the selected
// day in the title's colours.
TEST_F(MonthCalendarControlTest, SetColoursAreKeptAndDrawn) {
  HWND dialog = nullptr;
  HWND calendar = OpenCalendar(dialog);
  SYSTEMTIME may = Day(2024, 5, 14);
  MonthCal_SetCurSel(calendar, &may);
  struct Part {
    int part;
    COLORREF color;
  };
  // The two texts differ by one in blue from plain white and an even grey, so a match cannot come
  // from such a colour used by chance.
  const Part parts[] = {
      {MCSC_BACKGROUND, RGB(230, 230, 230)}, {MCSC_MONTHBK, RGB(240, 250, 240)},
      {MCSC_TITLEBK, RGB(72, 114, 172)},     {MCSC_TITLETEXT, RGB(255, 255, 254)},
      {MCSC_TEXT, RGB(10, 20, 30)},          {MCSC_TRAILINGTEXT, RGB(90, 90, 91)}};
  for (const Part& p : parts) {
    const COLORREF before = MonthCal_GetColor(calendar, p.part);
    EXPECT_EQ(MonthCal_SetColor(calendar, p.part, p.color), before) << "the previous colour";
    EXPECT_EQ(MonthCal_GetColor(calendar, p.part), p.color);
  }

  std::vector<DrawnText> drawn;
  // The observer hears the texts of every window in the rendering, so the dialog's own and the
  // button's are dropped here.
  platform::gdi::SetTextObserver([&](const DrawnText& text) {
    if (text.window == calendar) drawn.push_back(text);
  });
  HDC hdc = platform::gdi::RenderWindow(dialog, platform::ui::PaintStandardControl);
  // Taken away before the ASSERT that may leave the test, as it refers to locals. It also keeps
  // the second rendering below out of |drawn|.
  platform::gdi::SetTextObserver({});
  ASSERT_NE(hdc, nullptr);
  if (const char* folder = std::getenv("TAMBER_SNAPSHOT_DIR")) {
    SaveDCToPng(hdc, std::filesystem::path(folder) / "month-calendar.png");
  }
  RECT cal;
  GetWindowRect(calendar, &cal);
  POINT origin{cal.left, cal.top};
  // The picture is of the dialog, while hit tests speak of points inside the calendar. |origin| is
  // the calendar's corner in the picture and links the two.
  ScreenToClient(dialog, &origin);
  // Pixels of the calendar (a sample of them) by the part the calendar says lies under them.
  struct Tally {
    int pixels = 0;
    int matching = 0;
  };
  // Looks at every second row and third column. |hdc| is captured by reference, so after the
  // second rendering the same lambda reads the new picture.
  auto tally = [&](COLORREF color, auto&& inPart) {
    Tally t;
    for (int y = 0; y < cal.bottom - cal.top; y += 2) {
      for (int x = 0; x < cal.right - cal.left; x += 3) {
        MCHITTESTINFO hit;
        hit.pt = POINT{x, y};
        // The day is passed along for any part, so a predicate has to check the part before it
        // trusts the day.
        if (!inPart(MonthCal_HitTest(calendar, &hit), hit.st)) continue;
        ++t.pixels;
        t.matching += GetPixel(hdc, origin.x + x, origin.y + y) == color ? 1 : 0;
      }
    }
    return t;
  };
  // The month's name is drawn over the band, so a quarter of the pixels may differ. A part that is
  // not found at all fails too, as 0 is not greater than 0.
  const Tally title =
      tally(RGB(72, 114, 172), [](UINT part, const SYSTEMTIME&) { return part == MCHT_TITLEBK; });
  EXPECT_GT(title.matching, title.pixels * 3 / 4) << "the title band";
  // The exact comparison leaves out the neighbour months' days, whose codes carry further bits
  // besides MCHT_CALENDARDATE.
  const Tally selected = tally(RGB(72, 114, 172), [](UINT part, const SYSTEMTIME& day) {
    return part == MCHT_CALENDARDATE && day.wDay == 14;
  });
  EXPECT_GT(selected.matching, selected.pixels / 2) << "the selected day's mark";
  // Here the mask lets the neighbour months' days in as well, since they share the month's
  // background.
  const Tally otherDays = tally(RGB(240, 250, 240), [](UINT part, const SYSTEMTIME& day) {
    return (part & MCHT_CALENDARDATE) == MCHT_CALENDARDATE && day.wDay != 14;
  });
  EXPECT_GT(otherDays.matching, otherDays.pixels / 2) << "behind the days";
  const Tally around =
      tally(RGB(230, 230, 230), [](UINT part, const SYSTEMTIME&) { return part == MCHT_NOWHERE; });
  EXPECT_EQ(around.matching, around.pixels) << "around the calendar";
  DeleteDC(hdc);

  // |occurrence| counts from 0 in drawing order, and goes down only when the text matches. For
  // "29" and 1, April's 29th lowers it to 0 and May's is returned. A text not found fails the test
  // and yields 0, so the remaining checks still run.
  auto colourOf = [&](const std::u16string& text, int occurrence) -> COLORREF {
    for (const DrawnText& d : drawn) {
      if (d.text == text && occurrence-- == 0) return d.color;
    }
    ADD_FAILURE() << "not drawn";
    return 0;
  };
  EXPECT_EQ(colourOf(u"May 2024", 0), RGB(255, 255, 254));
  EXPECT_EQ(colourOf(u"Mo", 0), RGB(10, 20, 30));
  EXPECT_EQ(colourOf(u"29", 0), RGB(90, 90, 91)) << "April's 29th";
  EXPECT_EQ(colourOf(u"29", 1), RGB(10, 20, 30)) << "May's 29th";
  EXPECT_EQ(colourOf(u"14", 0), RGB(255, 255, 254)) << "the selected day";
  // Two days of April and 31 of May fill 33 of the 42 cells, which leaves nine for June.
  EXPECT_EQ(colourOf(u"9", 1), RGB(90, 90, 91)) << "June's 9th ends the sixth week";

  // Disabled, the texts turn grey and the title's colour leaves the picture.
  EnableWindow(calendar, FALSE);
  hdc = platform::gdi::RenderWindow(dialog, platform::ui::PaintStandardControl);
  // Accepting every part covers the title band and the selected day's mark in one count.
  EXPECT_EQ(tally(RGB(72, 114, 172), [](UINT, const SYSTEMTIME&) { return true; }).matching, 0);
  DeleteDC(hdc);
  DestroyWindow(dialog);
}

// At its minimum size the calendar shows every text whole, and the size grows with the font at a
// higher resolution.
TEST_F(MonthCalendarControlTest, AtItsMinimumSizeEveryTextFitsAtEachResolution) {
  SIZE sizes[2];
  int i = 0;
  for (const char* dpi : {"96", "144"}) {
    SCOPED_TRACE(dpi);
    // Set before the dialog is created, so that the calendar is made at this resolution.
    setenv("TAMBER_SCREEN_DPI", dpi, 1);
    HWND dialog = nullptr;
    HWND calendar = OpenCalendar(dialog);
    SYSTEMTIME september = Day(2027, 9, 28);  // the longest month name
    MonthCal_SetCurSel(calendar, &september);
    RECT min{};
    ASSERT_TRUE(MonthCal_GetMinReqRect(calendar, &min));
    EXPECT_EQ(min.left, 0);
    EXPECT_EQ(min.top, 0);
    // With left and top at 0, right and bottom are the width and the height. Index 0 is the size
    // at 96 dots per inch, index 1 at 144.
    sizes[i++] = SIZE{min.right, min.bottom};
    MoveWindow(calendar, 0, 0, min.right, min.bottom, FALSE);
    std::vector<DrawnText> drawn;
    platform::gdi::SetTextObserver([&](const DrawnText& text) {
      if (text.window == calendar) drawn.push_back(text);
    });
    // The picture itself is thrown away at once; the texts reported while painting are what is
    // tested.
    DeleteDC(platform::gdi::RenderWindow(dialog, platform::ui::PaintStandardControl));
    platform::gdi::SetTextObserver({});
    // The title, two arrows, seven weekday names and six weeks of days.
    EXPECT_EQ(drawn.size(), 1u + 2u + 7u + 42u);
    for (const DrawnText& d : drawn) {
      EXPECT_TRUE(d.fits) << platform::Utf16ToUtf8(d.text);
    }
    DestroyWindow(dialog);
  }
  // 144 is one and a half times 96. Font sizes do not scale exactly, so 15 percent of the smaller
  // size is allowed either way: a width of 200 accepts 270 to 330.
  EXPECT_NEAR(sizes[1].cx, sizes[0].cx * 1.5, sizes[0].cx * 0.15);
  EXPECT_NEAR(sizes[1].cy, sizes[0].cy * 1.5, sizes[0].cy * 0.15);
}

}  // namespace

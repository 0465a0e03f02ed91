// The file and folder dialogs over the script, and the time classes.
#include <gtest/gtest.h>

#include "Platform/AFX/CFileDialog.h"
#include "Platform/AFX/CTime.h"
#include "Platform/Ui/UiScript.h"
#include "tests/Support/TestRoot.h"

using platform::ui::ScriptedUi;
using platform::ui::ShownPicker;
using platform::ui::UiScript;

// The first test queues four answers and each DoModal takes the next one, so the dialogs must run
// in the order of the queue; the pickers that were shown are read back at the end. The second test
// turns file times and automation dates into seconds and calendar fields.
TEST(AfxDialogs, FileAndFolderDialogsAnswerAsTheUserDid) {
  tamber::test::TestRoot root;
  ScriptedUi ui(UiScript()
                    .ChoosePath(u"/home/user/in.msg")
                    .ChoosePath(u"/home/user/report")
                    .ChoosePath(u"")
                    .ChoosePath(u"/home/user/Archive/"));
  CFileDialog open(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, u"Messages|*.msg|All|*.*||");
  EXPECT_EQ(open.DoModal(), IDOK);
  EXPECT_EQ(open.GetPathName(), u"/home/user/in.msg");
  // The filter holds embedded NULs, so it is compared by length: 9 + 6 + 4 + 4 units, and the
  // second NUL that ends the list, make 24.
  EXPECT_EQ(std::u16string(open.m_ofn.lpstrFilter, 24),
            std::u16string(u"Messages\0*.msg\0All\0*.*\0", 24));
  CFileDialog save(FALSE, u"csv", u"list");
  EXPECT_EQ(save.DoModal(), IDOK);
  // The chosen path has no extension, so the default one is appended.
  EXPECT_EQ(save.GetPathName(), u"/home/user/report.csv");
  CFolderPickerDialog cancelled(u"Choose");
  // The empty path in the queue stands for a cancelled dialog.
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  CFolderPickerDialog folder(u"Choose");
  EXPECT_EQ(folder.DoModal(), IDOK);
  EXPECT_EQ(folder.GetPathName(), u"/home/user/Archive/");
  auto pickers = ui.Pickers();
  ASSERT_EQ(pickers.size(), 4u);
  EXPECT_EQ(pickers[0].kind, ShownPicker::Kind::OpenFile);
  EXPECT_EQ(pickers[1].kind, ShownPicker::Kind::SaveFile);
  EXPECT_EQ(pickers[1].initial, u"list");
  EXPECT_EQ(pickers[3].kind, ShownPicker::Kind::Folder);
}

TEST(AfxTimes, FileTimesAndAutomationDates) {
  // The first number is 1970-01-01 in ticks of 100 ns; the second adds 86400 seconds, one day.
  FILETIME fileTime = platform::TicksToFileTime(116444736000000000ULL + 10000000ULL * 86400);
  EXPECT_EQ(CTime(fileTime).GetTime(), 86400);
  EXPECT_EQ(CTime(FILETIME{0, 0}).GetTime(), 0);  // before 1970 does not fit
  COleDateTime date(2024, 3, 5, 14, 7, 9);
  auto fields = date.GetTm();
  ASSERT_TRUE(fields.has_value());
  // Years count from 1900 and months from 0, so March 2024 gives 124 and 2.
  EXPECT_EQ(fields->tm_year, 124);
  EXPECT_EQ(fields->tm_mon, 2);
  EXPECT_EQ(fields->tm_mday, 5);
  EXPECT_EQ(fields->tm_hour, 14);
  EXPECT_EQ(fields->tm_sec, 9);
  EXPECT_DOUBLE_EQ(COleDateTime(2.5).GetTm()->tm_hour, 12);  // 1900-01-01 noon
  COleDateTime invalid;
  invalid.m_status = COleDateTime::invalid;
  EXPECT_FALSE(invalid.GetTm().has_value());
}

// The options sheet through the headless dialog runtime: the access password, what OK keeps and
// Cancel drops on each page, the checks done before anything is re-keyed, the deletion-date
// question, the immediate junk-list edit, and the folder tree's identity and keyboard rules.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "Common/Options/COptions.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/Prsht.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/Time.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/DatesPage.h"
#include "TamberAddIn/Dialogs/FoldersPage.h"
#include "TamberAddIn/Dialogs/OptionsSheet.h"
#include "TamberAddIn/Dialogs/PageSupport.h"
#include "TamberAddIn/Dialogs/QueryPasswordDlg.h"
#include "TamberAddIn/Dialogs/SecurityPage.h"
#include "tests/Support/TestRoot.h"

namespace {

using platform::ui::ScriptedUi;
using platform::ui::UiScript;

// Zero-based positions as SelectPage takes them, in the order of the page templates 122, 129, 125,
// 1195 and 131 that the access password test expects.
constexpr int kLocationPage = 0, kFoldersPage = 1, kDatesPage = 2, kJunkPage = 3, kSecurityPage = 4;

// AddChild returns a CFolderTree by value that still refers to the node inside the tree, so
// filling store and projects fills root. The two "Projects" siblings differ only in entry id
// (AA10, AA11) and in the first one's child, which lets a test notice when the wrong one is
// picked. "Old" (BB10) is the only child of "Archive"; the junk folder test relies on that.
CFolderTree MakeStoresTree() {
  CFolderTree root;
  CFolderTree store = root.AddChild({u"Mailbox", FALSE, u"", u"AA01"});
  CFolderTree projects = store.AddChild({u"Projects", FALSE, u"", u"AA10"});
  projects.AddChild({u"Alpha", FALSE, u"", u"AA20"});
  store.AddChild({u"Projects", FALSE, u"", u"AA11"});
  root.AddChild({u"Archive", FALSE, u"", u"BB01"}).AddChild({u"Old", FALSE, u"", u"BB10"});
  return root;
}

// A box shown without a text id is entered as 0 rather than skipped, so an unexpected one still
// breaks the comparison with the expected list.
std::vector<UINT> BoxIds(const ScriptedUi& ui) {
  std::vector<UINT> ids;
  for (const auto& box : ui.MessageBoxes()) ids.push_back(box.textId.value_or(0));
  return ids;
}

// Each test prepares m_live, runs a script through Show and then compares the recorded boxes,
// dialogs and problems with m_live as the sheet left it. GoogleTest builds a new fixture object
// per test, so changes to m_live or m_stores do not carry over.
class OptionsSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
    m_hRes = LoadLibraryW(u"TamberAddInRes.dll");
    ASSERT_NE(m_hRes, nullptr);
    m_connect = platform::ComPtr<CConnect>(new CConnect());
    m_connect->m_hResourceModule = m_hRes;
    m_live.SetArchiveLocation(CString(platform::Utf8ToUtf16((m_root.path() / "Archive").string())));
    // 1 TiB free, so that the space check stays out of the way unless a test installs a smaller
    // figure.
    CUtility::SetDeviceFreeSpaceProbe([](const char16_t*) { return 1ULL << 40; });
  }
  // The probe is set through a static function and would outlast the test, so it is taken out
  // here. The connect object goes before FreeLibrary because it carries the module handle.
  void TearDown() override {
    CUtility::SetDeviceFreeSpaceProbe(nullptr);
    m_connect = platform::ComPtr<CConnect>();
    FreeLibrary(m_hRes);
  }

  // The ScriptedUi has to exist while the sheet runs, and it is gone on return, so its findings
  // are copied into members first; each call overwrites those of the call before. The result is 1
  // after OK and 2 after Cancel, including Cancel in the password dialog.
  int Show(UiScript script) {
    ScriptedUi ui(std::move(script));
    int nResult = ShowOptionsSheet(nullptr, m_hRes, &m_live, m_stores, m_connect.get());
    m_boxes = BoxIds(ui);
    m_problems = ui.Problems();
    m_dialogs = ui.Dialogs();
    return nResult;
  }

  tamber::test::TestRoot m_root;
  HINSTANCE m_hRes = nullptr;
  platform::ComPtr<CConnect> m_connect;
  COptions m_live;
  CFolderTree m_stores = MakeStoresTree();
  std::vector<UINT> m_boxes;
  std::vector<std::string> m_problems;
  std::vector<platform::ui::ShownDialog> m_dialogs;
};

TEST_F(OptionsSheetTest, AccessPasswordGuardsTheSheetWrongThenRight) {
  m_live.SetUsingAccessPassword(TRUE);
  // The options hold the signature text of the password, not the password itself, so the setter
  // must be given that form.
  m_live.SetAccessPassword(AccessPasswordSignatureText(u"open-sesame"));
  // Cancelling the password dialog gives the same 2 as cancelling the sheet; only the count of
  // dialogs shown below tells the two apart.
  EXPECT_EQ(Show(UiScript().Type(1006, u"wrong-one").Click(IDCANCEL)), 2);
  ASSERT_EQ(m_dialogs.size(), 1u);  // no sheet after a refused password
  EXPECT_EQ(m_dialogs[0].templateId, 159);

  // The wrong password brings up box 196 and leaves the password dialog open for a second try. The
  // second IDOK accepts the right password, and the third belongs to the sheet.
  EXPECT_EQ(Show(UiScript()
                     .Type(1006, u"wrong-one")
                     .Click(IDOK)
                     .Answer(IDOK)
                     .Type(1006, u"open-sesame")
                     .Click(IDOK)
                     .Click(IDOK)),
            1);
  EXPECT_EQ(m_boxes, (std::vector<UINT>{196}));
  // The retry happens in the same dialog: one password dialog plus one sheet make two, not three.
  ASSERT_EQ(m_dialogs.size(), 2u);
  EXPECT_EQ(m_dialogs[1].pages, (std::vector<int>{122, 129, 125, 1195, 131}));
  EXPECT_TRUE(m_problems.empty()) << m_problems.front();
}

// Each page's change: kept by OK, dropped by Cancel.
struct PageChange {
  const char* name;
  int page;
  // Runs when the script has already selected the page, so it adds only the edits themselves.
  std::function<void(UiScript&)> edit;
  // Must be false for default options, because the Cancel run expects exactly that from an
  // untouched set.
  std::function<bool(const COptions&)> changed;
};

TEST_F(OptionsSheetTest, EachPageChangeIsKeptOnOkAndDroppedOnCancel) {
  const std::vector<PageChange> cases = {
      {"folders", kFoldersPage, [](UiScript& s) { s.Click(1031).ClickTreeItem(1037, {1}); },
       [](const COptions& o) {
         // The path {1} clicks the second top-level item, "Archive". The selection is expected to
         // list both stores, with the clicked one at index 1 marked as needed.
         return !o.IsAllFolders() && o.GetSelectedFolders()->GetChildCount() == 2 &&
                o.GetSelectedFolders()->GetChild(1).GetData()->bNeeded;
       }},
      {"dates", kDatesPage, [](UiScript& s) { s.Click(1024); },
       [](const COptions& o) { return !o.IsArchivingAllMails(); }},
      {"junk", kJunkPage, [](UiScript& s) { s.Check(1181, true).Click(1190); },
       [](const COptions& o) {
         return o.IsDeleteMovedToDeletedFolder() && o.GetPGPHandling() == 2;
       }},
      {"security", kSecurityPage, [](UiScript& s) { s.Check(1071, true); },
       [](const COptions& o) { return o.IsLoggingEnabled() == TRUE; }},
  };
  for (const PageChange& c : cases) {
    for (int button : {IDCANCEL, IDOK}) {
      SCOPED_TRACE(std::string(c.name) + (button == IDOK ? " OK" : " Cancel"));
      // Starts each run from defaults, so a change kept by an earlier OK cannot make a later
      // Cancel look as if it had kept something.
      m_live = COptions();
      UiScript script;
      script.SelectPage(c.page);
      c.edit(script);
      script.Click(button);
      EXPECT_EQ(Show(std::move(script)), button == IDOK ? 1 : 2);
      EXPECT_TRUE(m_problems.empty()) << m_problems.front();
      EXPECT_EQ(c.changed(m_live), button == IDOK);
    }
  }
}

// A run takes its own copy of the options while the sheet's OK hands the working copy back:
// what it copies is all old or all new, never some pages' values of each.
TEST_F(OptionsSheetTest, ARunReadingDuringOkSeesTheOldOrTheNewOptionsNeverAMix) {
  // One value from the dates page and one from the junk page, both set to the opposite of what the
  // script chooses. A copy with only one of them flipped must therefore come from a half-finished
  // hand-over.
  m_live.SetArchivingAllMails(TRUE);
  m_live.SetDeleteMovedToJunkFolder(FALSE);
  std::atomic<bool> bStop{false};
  std::atomic<int> nMixed{0}, nSeenNew{0};
  std::thread run([&] {
    while (!bStop) {
      // Both values are read from one snapshot. Two separate reads of m_live could fall on either
      // side of the OK and would count as a mix even when the hand-over is whole.
      COptions snapshot = m_live.Snapshot();
      bool bNewDates = !snapshot.IsArchivingAllMails();
      bool bNewJunk = snapshot.IsDeleteMovedToJunkFolder() == TRUE;
      if (bNewDates != bNewJunk) ++nMixed;
      if (bNewDates && bNewJunk) ++nSeenNew;
    }
  });
  EXPECT_EQ(Show(UiScript()
                     .SelectPage(kDatesPage)
                     .Click(1024)
                     .SelectPage(kJunkPage)
                     .Check(1182, true)
                     .Click(IDOK)),
            1);
  // Let the reader see the new state at least once before it stops.
  while (nSeenNew == 0) std::this_thread::yield();
  bStop = true;
  // The thread uses this function's locals by reference and m_live through the fixture, so it must
  // have ended before either goes away, and before nMixed is judged.
  run.join();
  EXPECT_EQ(nMixed, 0);
}

// The script breaks off at the space message and then cancels, so the live options would be
// unchanged in any case. What proves the order of the checks is the list of boxes: a re-keying
// attempted first could have added its own.
TEST_F(OptionsSheetTest, SpaceRefusalComesBeforeAnyReKeyingAndLeavesTheLiveSetAlone) {
  // A store whose size is known: its identifier names a file of 2 MiB.
  auto pst = m_root.path() / "store.pst";
  std::filesystem::create_directories(m_root.path());
  { std::ofstream(pst).write(std::string(2 << 20, 'x').data(), 2 << 20); }
  // A store identifier names its file after a run of eight zeros, in UTF-16LE hexadecimal.
  std::u16string path = platform::Utf8ToUtf16(pst.string());
  // Eight other digits, the eight zeros, then the path's bytes as they lie in memory. The length
  // is doubled because BinToHexString counts bytes and each UTF-16 unit has two.
  CString strStoreID = CString(u"0123456700000000") +
                       CUtility::BinToHexString(reinterpret_cast<const BYTE*>(path.data()),
                                                static_cast<int>(path.size() * 2));
  // Checks the made-up identifier first: if no size could be read from it, the space refusal below
  // would be tested against nothing.
  ASSERT_EQ(CUtility::GetPSTSize(strStoreID), 2ULL << 20);
  // The store in the tree and the selected one get the same identifier, so that both refer to the
  // 2 MiB file.
  m_stores.GetChild(0).GetData()->strFolderStoreID = strStoreID;
  m_live.GetSelectedFolders()->AddChild({u"Mailbox", TRUE, strStoreID, u""});
  // 1 MiB free against a store of 2 MiB, which is too little even before any headroom is added.
  CUtility::SetDeviceFreeSpaceProbe([](const char16_t*) { return 1ULL << 20; });
  // A new passcode and a folder-scope click (which asks for the space test), then OK.
  EXPECT_EQ(Show(UiScript()
                     .Check(1018, true)
                     .Type(1020, u"secret-one")
                     .Type(1023, u"secret-one")
                     .SelectPage(kFoldersPage)
                     .Click(1030)
                     .Click(IDOK)
                     .Answer(IDOK)
                     .Click(IDCANCEL)),
            2);
  // Only the space message: the passcode was neither re-keyed nor refused by a re-keying.
  EXPECT_EQ(m_boxes, (std::vector<UINT>{179}));
  EXPECT_FALSE(m_live.IsSecure());
  EXPECT_TRUE(m_live.GetPasscode().IsEmpty());
}

// Selecting another page is what triggers the check. Each case expects exactly one box, so the
// first broken rule must end the checking, and Cancel leaves m_live unchanged for the next case.
TEST_F(OptionsSheetTest, PasscodeRulesOnLeavingTheLocationPage) {
  struct Case {
    const char16_t* passcode;
    const char16_t* again;
    std::vector<UINT> boxes;
  };
  // In order: nothing entered, two different entries, five characters, 32 characters, and a text
  // short enough in characters but too long in UTF-8, where each é takes two bytes.
  const std::vector<Case> cases = {
      {u"", u"", {113}},
      {u"secret-one", u"secret-two", {191}},
      {u"abcde", u"abcde", {287}},
      {u"abcdefghijklmnopqrstuvwxyz012345", u"abcdefghijklmnopqrstuvwxyz012345", {288}},
      {u"ééééééééééééééééé", u"ééééééééééééééééé", {330}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.passcode));
    EXPECT_EQ(Show(UiScript()
                       .Check(1018, true)
                       .Type(1020, c.passcode)
                       .Type(1023, c.again)
                       .SelectPage(kFoldersPage)
                       .Answer(IDOK)
                       .Click(IDCANCEL)),
              2);
    EXPECT_EQ(m_boxes, c.boxes);
    EXPECT_TRUE(m_problems.empty()) << m_problems.front();
  }
}

TEST_F(OptionsSheetTest, ChangingAHeldPasscodeAsksForTheOldOneFirst) {
  m_live.SetSecure(TRUE);
  m_live.SetPasscode(u"old-passcode");
  // The passcode is already on, so the script only types a new one. Leaving the page opens the
  // dialog with box 1174, which refuses the wrong old passcode; the first IDCANCEL closes that
  // dialog, the second the sheet.
  EXPECT_EQ(Show(UiScript()
                     .Type(1020, u"new-passcode")
                     .Type(1023, u"new-passcode")
                     .SelectPage(kFoldersPage)
                     .Type(1174, u"not-the-old")
                     .Click(IDOK)
                     .Answer(IDOK)
                     .Click(IDCANCEL)
                     .Click(IDCANCEL)),
            2);
  EXPECT_EQ(m_boxes, (std::vector<UINT>{196}));
  // Dialogs are listed in the order they opened: the sheet at 0, the question for the old passcode
  // at 1.
  ASSERT_GE(m_dialogs.size(), 2u);
  EXPECT_EQ(m_dialogs[1].templateId, 161);
  EXPECT_EQ(m_live.GetPasscode(), CString(u"old-passcode"));
}

// The deletion date is a local day; "now" must be local too. Far from UTC, the day boundary
// falls hours apart, and comparing with UTC would ask where it must not, or not where it must.
TEST_F(OptionsSheetTest, DeletionDateLessThanAYearBackIsQuestionedInLocalTime) {
  struct Case {
    // The sign in this form is what must be added to local time to reach UTC, so "<+14>-14" lies
    // fourteen hours ahead.
    const char* zone;      // POSIX form: "<-12>12" is twelve hours behind UTC
    WORD nowDay, nowHour;  // June 2026, UTC
    WORD pickedDay;        // June 2025
    bool asked;
  };
  // The first and third cases tell the two clocks apart. In the first, the UTC date is June 15,
  // 2026, a full 365 days after the picked day, so a UTC comparison would not ask. In the third,
  // the UTC date is still June 15, only 364 days after June 16, 2025, so it would ask needlessly.
  const std::vector<Case> cases = {
      {"<-12>12", 15, 6, 15, true},     // local now June 14, 18:00: 364 days
      {"<-12>12", 15, 6, 14, false},    // 365 days
      {"<+14>-14", 15, 20, 16, false},  // local now June 16, 10:00: 365 days
      {"<+14>-14", 15, 20, 17, true},   // 364 days
  };
  // Copied into a string because later setenv calls may invalidate the pointer getenv returns.
  std::string oldZone = getenv("TZ") != nullptr ? getenv("TZ") : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " picked June " + std::to_string(c.pickedDay));
    setenv("TZ", c.zone, 1);
    tzset();
    SYSTEMTIME now{};
    now.wYear = 2026;
    now.wMonth = 6;
    now.wDay = c.nowDay;
    now.wHour = c.nowHour;
    FILETIME ftNow{};
    SystemTimeToFileTime(&now, &ftNow);
    // The clock is handed over in UTC as a FILETIME count; turning it into local time is left to
    // the page. ftNow is captured by value because the page clock outlives this pass of the loop.
    SetDatesPageClock([ftNow] { return CUtility::FileTimeToULongLong(ftNow); });
    m_live = COptions();
    SYSTEMTIME picked{};
    picked.wYear = 2025;
    picked.wMonth = 6;
    picked.wDay = c.pickedDay;
    UiScript script;
    script.SelectPage(kDatesPage).Check(1048, true).SetDate(1049, 2025, 6, c.pickedDay);
    if (c.asked) {
      // No keeps the page and the old deletion settings; then Yes keeps the date.
      script.Click(IDOK).Answer(IDNO).Click(IDOK).Answer(IDYES);
    } else {
      script.Click(IDOK);
    }
    EXPECT_EQ(Show(std::move(script)), 1);
    // The same question comes twice, once for the OK answered with No and once for the OK answered
    // with Yes.
    EXPECT_EQ(m_boxes, (c.asked ? std::vector<UINT>{289, 289} : std::vector<UINT>{}));
    EXPECT_TRUE(m_problems.empty()) << m_problems.front();
    EXPECT_TRUE(m_live.IsDeleteArchived());
    // Kept as the local day's start, as before.
    EXPECT_EQ(m_live.GetDeleteBeforeDate(), LocalDayStart(picked));

    // Unchanged, the date is not questioned again.
    EXPECT_EQ(Show(UiScript().SelectPage(kDatesPage).Click(IDOK)), 1);
    EXPECT_TRUE(m_boxes.empty());
  }
  // Clock and time zone belong to the whole process, so both are put back for the tests that
  // follow.
  SetDatesPageClock({});
  if (oldZone.empty()) {
    unsetenv("TZ");
  } else {
    setenv("TZ", oldZone.c_str(), 1);
  }
  tzset();
}

TEST_F(OptionsSheetTest, ReversedRangeIsRefusedOnlyWhenArchivingByDate) {
  for (bool byDate : {true, false}) {
    SCOPED_TRACE(byDate);
    m_live = COptions();
    m_live.SetUseFromDate(TRUE);
    m_live.SetUseToDate(TRUE);
    UiScript script;
    // Control 1024 turns on archiving by date, and the range then runs backwards, from May 10 to
    // May 9. Without byDate, 1022 takes the choice back, and the same range passes without a box.
    script.SelectPage(kDatesPage).Click(1024).SetDate(1028, 2020, 5, 10).SetDate(1029, 2020, 5, 9);
    if (!byDate) script.Click(1022);
    script.Click(IDOK);
    // Moving the end to May 10 makes both dates equal, which is accepted as a range of one day.
    if (byDate) script.Answer(IDOK).SetDate(1029, 2020, 5, 10).Click(IDOK);
    EXPECT_EQ(Show(std::move(script)), 1);
    EXPECT_EQ(m_boxes, (byDate ? std::vector<UINT>{143} : std::vector<UINT>{}));
    SYSTEMTIME day{};
    day.wYear = 2020;
    day.wMonth = 5;
    day.wDay = 10;
    // The start is kept in both runs, even when the range is not in use. It is stored in UTC as
    // the first second of the local day, and the end below as the last, 23:59:59, so equal dates
    // cover the whole day.
    EXPECT_EQ(m_live.GetFromDate(), LocalDayToUtc(day, 0, 0, 0));
    if (byDate) {
      EXPECT_EQ(m_live.GetToDate(), LocalDayToUtc(day, 23, 59, 59));
    }
  }
}

// The two IDOK clicks close the dialogs opened by 1216 and 1205; the final IDCANCEL is the
// sheet's. The name survives it because this edit goes to the live options and not to the working
// copy the sheet drops.
TEST_F(OptionsSheetTest, JunkListEditStaysWhenTheSheetIsCancelled) {
  EXPECT_EQ(Show(UiScript()
                     .SelectPage(kJunkPage)
                     .Click(1216)
                     .Click(1205)
                     .Type(1225, u"Spam")
                     .Click(IDOK)
                     .Click(IDOK)
                     .Click(IDCANCEL)),
            2);
  EXPECT_TRUE(m_problems.empty()) << m_problems.front();
  EXPECT_EQ(*m_live.GetAdditionalJunks(), (COptions::JunkNameSet{CString(u"Spam")}));
}

TEST_F(OptionsSheetTest, AccessPasswordRulesOnLeavingTheSecurityPage) {
  m_live.SetUsingAccessPassword(FALSE);
  CString strStored = AccessPasswordSignatureText(u"first-pass");
  m_live.SetAccessPassword(strStored);
  // Untouched boxes hold the stored form: switching the password on keeps it.
  EXPECT_EQ(Show(UiScript().SelectPage(kSecurityPage).Check(1060, true).Click(IDOK)), 1);
  EXPECT_TRUE(m_live.IsUsingAccessPassword());
  EXPECT_EQ(m_live.GetAccessPassword(), strStored);

  m_live.SetUsingAccessPassword(FALSE);
  // Five characters are refused with box 287 and the page stays open; six are the shortest that
  // pass.
  EXPECT_EQ(Show(UiScript()
                     .SelectPage(kSecurityPage)
                     .Check(1060, true)
                     .Type(1061, u"short")
                     .Type(1062, u"short")
                     .Click(IDOK)
                     .Answer(IDOK)
                     .Type(1061, u"sixsix")
                     .Type(1062, u"sixsix")
                     .Click(IDOK)),
            1);
  EXPECT_EQ(m_boxes, (std::vector<UINT>{287}));
  // Compared through the matching function, since what is stored is the signature text and not
  // "sixsix".
  EXPECT_TRUE(IsAccessPasswordMatching(u"sixsix", m_live.GetAccessPassword()));
}

// The folder page's tree outside a sheet, to press keys into it.
class FoldersPageTest : public OptionsSheetTest {
 protected:
  // Sets up by hand what the page expects from its sheet: the shared context, the page record as
  // the creation parameter with the working options in its lParam, and then PSN_SETACTIVE. The
  // record is a member so that it outlasts this call, and pWorking must live until the page is
  // destroyed.
  HWND CreatePage(COptions* pWorking) {
    OptionsSheetContext().hResource = m_hRes;
    OptionsSheetContext().pStoresTree = &m_stores;
    OptionsSheetContext().pConnect = m_connect.get();
    m_record.lParam = reinterpret_cast<LPARAM>(pWorking);
    HWND hPage = CreateDialogParamW(m_hRes, MAKEINTRESOURCEW(129), nullptr, OptionsFoldersPageProc,
                                    reinterpret_cast<LPARAM>(&m_record));
    Notify(hPage, PSN_SETACTIVE);
    return hPage;
  }
  void TearDown() override {
    // The context is shared and points at members of this fixture, so it is emptied before the
    // base class releases them.
    OptionsSheetContext() = SHEET_CONTEXT{};
    OptionsSheetTest::TearDown();
  }
  static void Notify(HWND hPage, UINT code) {
    PSHNOTIFY nm;
    nm.hdr.code = code;
    SendMessageW(hPage, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
  }
  // Handles what is already queued and returns once the queue is empty, where GetMessageW would
  // wait for more.
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  PROPSHEETPAGEW m_record;
};

TEST_F(FoldersPageTest, SpaceBarTogglesTheSubtreeLikeAClick) {
  COptions working;
  working.SetAllFolders(FALSE);
  HWND hPage = CreatePage(&working);
  HWND hTree = GetDlgItem(hPage, 1037);
  HTREEITEM hMailbox = TreeView_GetRoot(hTree);
  HTREEITEM hProjects = TreeView_GetChild(hTree, hMailbox);
  HTREEITEM hAlpha = TreeView_GetChild(hTree, hProjects);
  struct Press {
    HTREEITEM item;
    std::vector<BOOL> expected;  // mailbox, projects, alpha
  };
  // Checking the store checks its subtree; unchecking a folder unchecks its subtree while its
  // parent stays as it was.
  for (const Press& press :
       {Press{hMailbox, {TRUE, TRUE, TRUE}}, Press{hProjects, {TRUE, FALSE, FALSE}}}) {
    // The tree applies the key to its selected item, so the item has to be selected first.
    TreeView_SelectItem(hTree, press.item);
    SendMessageW(hTree, WM_KEYDOWN, VK_SPACE, 0);
    // The check states are read only after the queued messages have run, so that work the key
    // press posted is included.
    Pump();
    std::vector<BOOL> states;
    for (HTREEITEM item : {hMailbox, hProjects, hAlpha})
      states.push_back(TreeView_GetCheckState(hTree, item));
    EXPECT_EQ(states, press.expected);
  }
  DestroyWindow(hPage);
}

TEST_F(FoldersPageTest, SameNameSiblingsKeepTheirOwnChecksAndJunkFoldersStayOut) {
  struct Case {
    const char* name;
    bool withEntryIds;
    bool firstNeeded, secondNeeded;
  };
  // Junk folders are known by store id and entry id together; "Old" has an empty store id in the
  // test tree.
  m_connect->m_setJunkFolders.insert({u"", u"BB10"});
  // Looking up by name alone would find the first "Projects" for both siblings. With entry ids
  // that would leave the second unchecked; with names only it would wrongly check the second as
  // well. So same-name folders without ids have to be paired in their order.
  for (const Case& c :
       {Case{"entry ids", true, false, true}, Case{"names only", false, true, false}}) {
    SCOPED_TRACE(c.name);
    COptions working;
    working.SetAllFolders(FALSE);
    // The store itself has no entry id here although the tree's has AA01, so in both cases it is
    // found by its name.
    CFolderTree mailbox = working.GetSelectedFolders()->AddChild({u"Mailbox", FALSE, u"", u""});
    mailbox.AddChild({u"Projects", c.firstNeeded, u"", c.withEntryIds ? u"AA10" : u""});
    mailbox.AddChild({u"Projects", c.secondNeeded, u"", c.withEntryIds ? u"AA11" : u""});
    HWND hPage = CreatePage(&working);
    HWND hTree = GetDlgItem(hPage, 1037);
    HTREEITEM hFirst = TreeView_GetChild(hTree, TreeView_GetRoot(hTree));
    HTREEITEM hSecond = TreeView_GetNextSibling(hTree, hFirst);
    EXPECT_EQ(TreeView_GetCheckState(hTree, hFirst), c.firstNeeded ? TRUE : FALSE);
    EXPECT_EQ(TreeView_GetCheckState(hTree, hSecond), c.secondNeeded ? TRUE : FALSE);
    // The junk folder "Old" is not shown.
    HTREEITEM hArchive = TreeView_GetNextSibling(hTree, TreeView_GetRoot(hTree));
    EXPECT_EQ(TreeView_GetChild(hTree, hArchive), nullptr);
    // Leaving the page rebuilds the selection with the same checks.
    Notify(hPage, PSN_KILLACTIVE);
    CFolderTree rebuilt = working.GetSelectedFolders()->GetChild(0);
    // Stops the test here if a sibling was lost, since GetChild(1) below needs both.
    ASSERT_EQ(rebuilt.GetChildCount(), 2);
    EXPECT_EQ(rebuilt.GetChild(0).GetData()->bNeeded, c.firstNeeded ? TRUE : FALSE);
    EXPECT_EQ(rebuilt.GetChild(1).GetData()->bNeeded, c.secondNeeded ? TRUE : FALSE);
    // The page works on this pass's options, so it must be gone before they are.
    DestroyWindow(hPage);
  }
}

TEST(PageRulesTest, SecretLengthsAreBoundByCharactersAndUtf8Bytes) {
  struct Case {
    std::u16string text;
    UINT message;
  };
  // Six to 31 characters pass, as long as they take no more than 32 bytes in UTF-8; 0 means no
  // message. The 32 letters "a" fit in the bytes and still fail by characters, which shows that
  // the two limits are separate.
  const std::vector<Case> cases = {
      {u"abcde", 287},
      {u"abcdef", 0},
      {std::u16string(31, u'a'), 0},
      {std::u16string(32, u'a'), 288},
      {std::u16string(16, u'é'), 0},    // 32 bytes
      {std::u16string(17, u'é'), 330},  // 34 bytes in 17 characters
      {std::u16string(10, u'€'), 0},    // three bytes each: 30 bytes
      {std::u16string(11, u'€'), 330},  // 33 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.text));
    EXPECT_EQ(SecretLengthMessage(CString(c.text)), c.message);
  }
}

TEST(PageRulesTest, SpaceIsShortOnlyBeyondATenthOfHeadroom) {
  // A need of 1000 plus a tenth makes 1100: exactly that much is enough, and 1099 is one too few.
  // Needing nothing is not short even with nothing free.
  EXPECT_FALSE(IsSpaceShort(1000, 1100));
  EXPECT_TRUE(IsSpaceShort(1000, 1099));
  EXPECT_FALSE(IsSpaceShort(0, 0));
}

}  // namespace

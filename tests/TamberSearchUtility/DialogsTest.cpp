// The program's dialogs on the headless runtime with its resource library: the details text
// shows a sender's markup as text (also in the rendered picture), the advanced search composes
// its query and refuses empty fields, the access password matches its stored signature whatever
// line breaks the Base64 text carries, the encryption password is asked with the hint on request
// under a button in the program's style, and the drawing classes leave the context as they found
// it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "Common/TDGlobalData/CTDGlobalData.h"
#include "Common/Theme/CGlobalColors.h"
#include "Common/Theme/CMemDC.h"
#include "Common/Utility/CUtility.h"
#include "Common/Xml/CXMLDocument.h"
#include "Platform/AFX/AfxModuleState.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/UiScript.h"
#include "Platform/Win32/Windows.h"
#include "TamberSearchUtility/Dialogs/CDlg_AdvSearch.h"
#include "TamberSearchUtility/Dialogs/CDlg_MsgDetails.h"
#include "TamberSearchUtility/Dialogs/CTamberEncryptionPasswordDlg.h"
#include "TamberSearchUtility/Dialogs/CTamberQueryPasswordDlg.h"
#include "TamberSearchUtility/Dialogs/MessageDetailsText.h"
#include "TamberSearchUtility/Ui/CColorCtrl.h"
#include "TamberSearchUtility/Ui/CSelect.h"
#include "tests/Support/TestRoot.h"

namespace {

using platform::ui::ScriptedUi;
using platform::ui::UiScript;

class DialogsTest : public ::testing::Test {
 protected:
  // The search folder has to be known before the library is loaded, and the library has to be the
  // resource source before a dialog looks up its template. If loading fails, the assertion ends
  // the set-up and the test body is skipped.
  void SetUp() override {
    platform::ui::AddResourceSearchFolder(TAMBER_SOURCE_DIR "/Platform/Ui/Resources");
    res = LoadLibraryW(u"TamberSearchUtilityRes.dll");
    ASSERT_NE(res, nullptr);
    AfxSetResourceHandle(res);
    GetGlobalColors().Initialize();
  }
  void TearDown() override {
    // The environment belongs to the process, so a snapshot folder set by one test would otherwise
    // apply to the tests after it.
    unsetenv("TAMBER_SNAPSHOT_DIR");
    FreeLibrary(res);
  }
  tamber::test::TestRoot root;
  HINSTANCE res = nullptr;
};

// Pixels of a PNG that differ from |background| inside [l,r)×[t,b).
int Inked(const std::filesystem::path& png, RECT r, COLORREF background) {
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageW(nullptr, png.u16string().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  // -1 meets neither kind of check made with this function, more than 50 pixels or exactly 0, so a
  // picture that can't be loaded fails both.
  if (bitmap == nullptr) return -1;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) != background;
  // A bitmap can't be deleted while it is selected into a context, so the old one goes back first.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return n;
}

TEST_F(DialogsTest, DetailsShowASendersMarkupAsText) {
  SEARCH_RESULT record;
  record.Subject = u"<script>alert(1)</script> & <b>bold</b>";
  record.Sender = u"Mallory <font color='#ff0000'>";
  record.MailTo = u"Bob";
  record.MessageDT = u"133485408000000000";
  record.FolderPath = u"";  // an empty folder still has its line
  const CString html = ComposeMessageDetails(record);
  // Reads the composed text back with the control's own parser, so the checks see the runs that
  // would be drawn and not the escaped source.
  const auto runs = CPPHtmlStatic::Parse(html);
  std::u16string shown;
  for (const auto& run : runs) {
    // The text may be split over several runs, so it is joined before it is searched.
    shown += run.text.GetString();
    EXPECT_EQ(run.color == RGB(255, 0, 0), false) << "a sender's colour never applies";
  }
  EXPECT_NE(shown.find(u"<script>alert(1)</script> & <b>bold</b>"), std::u16string::npos);
  EXPECT_NE(shown.find(u"Mallory <font color='#ff0000'>"), std::u16string::npos);
  EXPECT_NE(shown.find(u"Original Folder:\t\n"), std::u16string::npos);
  for (const auto& run : runs) {
    if (run.text.Find(u"script") >= 0) {
      EXPECT_FALSE(run.bold) << "the subject's <b> is text";
    }
  }

  // The dialog shows it; its picture has text in the HTML area.
  setenv("TAMBER_SNAPSHOT_DIR", root.path().c_str(), 1);
  ScriptedUi ui{UiScript().Click(IDOK)};
  CDlg_MsgDetails dlg;
  dlg.m_strDetails = html;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  const auto png = root.path() / "dialog-103.png";
  ASSERT_TRUE(std::filesystem::exists(png));
  // The picture shows the caption bar (24 pixels) and a one-pixel border around the client area.
  EXPECT_GT(Inked(png, RECT{11, 34, 471, 64}, RGB(255, 255, 255)), 50) << "subject line drawn";
  // Less the border and caption, this strip is the client area from 0,0 to 480,8, which lies above
  // the first line. A single pixel that isn't white fails it, while the check before it starts at
  // client point 10,10 and needs ink.
  EXPECT_EQ(Inked(png, RECT{1, 24, 481, 32}, RGB(255, 255, 255)), 0) << "theme background";
}

// The query is the words followed by a part for each filled address field, each with a space
// before it. With no words the space remains at the front, as in the first case.
TEST_F(DialogsTest, AdvancedSearchComposesTheQueryAndRefusesEmptyFields) {
  struct Case {
    const char16_t *words, *from, *to, *query;
  } cases[] = {{u"", u"john", u"", u" FROM:john"},
               {u"report", u"john", u"ann", u"report FROM:john TO:ann"},
               {u"a b", u"", u"x y", u"a b TO:x y"}};
  for (const Case& c : cases) {
    ScriptedUi ui{UiScript().Type(1000, c.words).Type(1001, c.from).Type(1002, c.to).Click(IDOK)};
    CDlg_AdvSearch dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strResult, CString(c.query));
  }
  // The check box alone is no input: the dialog says so and stays open.
  ScriptedUi ui{UiScript().Check(2284, true).Click(IDOK).Answer(IDOK).Click(IDCANCEL)};
  CDlg_AdvSearch dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].textId.value_or(0), 156u);
}

// The typed password is turned into a signature and compared with the stored one, so capital
// letters count. 32 bytes give 44 Base64 characters, and the 40 kept in the last case decode to 30
// bytes, too few to match.
TEST_F(DialogsTest, AccessPasswordComparesTheDecodedSignature) {
  BYTE signature[32];
  ASSERT_EQ(CUtility::GetPasswordSignature(u"s3cret", signature, 32), 1);
  const CString base64 = CXMLDocument::EncodeBase64(signature, 32);
  // As an XML attribute may hold it: broken into lines with CR LF.
  const CString wrapped = base64.Left(20) + u"\r\n" + base64.Mid(20) + u"\r\n";
  struct Case {
    CString stored;
    const char16_t* typed;
    INT_PTR result;
    size_t wrongBoxes;
  } cases[] = {{base64, u"s3cret", IDOK, 0},
               {wrapped, u"s3cret", IDOK, 0},
               {wrapped, u"S3cret", IDCANCEL, 1},
               {base64.Left(40), u"s3cret", IDCANCEL, 1}};
  for (const Case& c : cases) {
    // One script serves both outcomes. A match closes the dialog at OK and leaves the remaining
    // steps unused, while a mismatch needs the answer for its box and then Cancel.
    ScriptedUi ui{UiScript().Type(1008, c.typed).Click(IDOK).Answer(IDOK).Click(IDCANCEL)};
    CTamberQueryPasswordDlg dlg(c.stored);
    EXPECT_EQ(dlg.DoModal(), c.result);
    EXPECT_EQ(ui.MessageBoxes().size(), c.wrongBoxes);
    if (c.wrongBoxes) {
      EXPECT_EQ(ui.MessageBoxes()[0].textId.value_or(0), 163u);
    }
  }
}

// The encryption-password dialog as the user sees it: after each click on the hint button, its
// caption, the hint area and the typed password; the hint button's look when it opened.
class WatchedEncryptionPasswordDlg : public CTamberEncryptionPasswordDlg {
 public:
  using CTamberEncryptionPasswordDlg::CTamberEncryptionPasswordDlg;

  struct Seen {
    std::u16string caption;
    std::u16string hint;
    std::u16string typed;
  };
  // Gets one entry for each command from the hint button, so its size is the number of clicks that
  // arrived.
  std::vector<Seen> seen;
  struct Look {
    int flatStyle;
    COLORREF face;
    COLORREF faceHot;
    COLORREF text;
    COLORREF textHot;
    BOOL transparent;
    BOOL handCursor;
    BOOL drawFocus;
    int horzMargin;
    int verticalMargin;
    // Compares all the fields, so one differing colour or margin is enough to make two looks
    // unequal.
    bool operator==(const Look&) const = default;
  };
  // Stays empty when control 1050 isn't attached to a CBCGButton, which the test checks before it
  // reads the value.
  std::optional<Look> hintButton;

  static Look LookOf(const CBCGButton& b) {
    return {b.m_nFlatStyle,      b.GetFaceColor(),     b.GetFaceColorHot(), b.GetTextColor(),
            b.GetTextColorHot(), b.m_bTransparent,     b.HasHandCursor(),   b.m_bDrawFocus,
            b.GetHorzMargin(),   b.GetVerticalMargin()};
  }

 protected:
  BOOL OnInitDialog() override {
    // The base class goes first, because it attaches and styles the button. Before that, the
    // lookup would find no object for the control.
    const BOOL result = CTamberEncryptionPasswordDlg::OnInitDialog();
    if (auto* b = dynamic_cast<CBCGButton*>(CWnd::FromHandlePermanent(GetDlgItem(1050)))) {
      hintButton = LookOf(*b);
    }
    return result;
  }
  BOOL OnCommand(int nID, int nCode) override {
    // Runs the real handling first, so the entry shows the state after the click: the new caption,
    // the hint as it now stands and the password that must have survived.
    const BOOL handled = CTamberEncryptionPasswordDlg::OnCommand(nID, nCode);
    if (nID == 1050) {
      auto* area = dynamic_cast<CPPHtmlStatic*>(CWnd::FromHandlePermanent(GetDlgItem(2283)));
      // The placeholder keeps a missing control apart from a hint that is hidden, which reads as
      // an empty text.
      seen.push_back({GetDlgItemText(1050).str(),
                      area != nullptr ? area->GetHtmlText().str() : u"(no hint area)",
                      GetDlgItemText(1010).str()});
    }
    return handled;
  }
};

TEST_F(DialogsTest, EncryptionPasswordShowsAndHidesTheHintAndKeepsTheTypedPassword) {
  CTDGlobalData config;
  const COLORREF background = GetGlobalColors().Get(theme::clrDlgBk);
  // A button outside the dialog that gets the program's style and serves as the model. The
  // comparison therefore follows the style when it changes, with no colours written down here.
  CBCGButton programStyle;
  config.SetBCGButtonStyle(programStyle, -1, background);
  const ULONGLONG changed = 133485408000000000ULL;
  // The dialog takes the time in two halves: the low 32 bits and, shifted down by 32, the high
  // ones.
  FILETIME ft{static_cast<DWORD>(changed & 0xFFFFFFFF), static_cast<DWORD>(changed >> 32)};
  // The expected hint is built by the function the dialog class offers for it, from the same text
  // and time, so the test checks that it is shown and not how it is worded.
  const CString shownHint = CTamberEncryptionPasswordDlg::ComposeHint(
      u"the <b>usual</b> one", CUtility::FileTimeToDateTimeString(&ft));

  struct Case {
    const char* name;
    UiScript script;
    INT_PTR result;
    size_t clicks;
  } cases[] = {
      {"shown, hidden, OK", UiScript().Type(1010, u"s3cret").Click(1050).Click(1050).Click(IDOK),
       IDOK, 2},
      {"shown, then Cancel", UiScript().Type(1010, u"s3cret").Click(1050).Click(IDCANCEL), IDCANCEL,
       1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedUi ui{c.script};
    WatchedEncryptionPasswordDlg dlg(config, u"Ann Example", u"the <b>usual</b> one",
                                     ft.dwLowDateTime, ft.dwHighDateTime);
    EXPECT_EQ(dlg.DoModal(), c.result);
    // With no steps left, the dialog didn't close before the last click.
    EXPECT_EQ(ui.StepsLeft(), 0u);
    ASSERT_TRUE(dlg.hintButton.has_value());
    EXPECT_TRUE(*dlg.hintButton == WatchedEncryptionPasswordDlg::LookOf(programStyle))
        << "the hint button has the program's button style on the dialog's background";
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(dlg.seen.size(), c.clicks);
    EXPECT_EQ(dlg.seen[0].caption, u"Hide &Hint");
    EXPECT_EQ(dlg.seen[0].hint, shownHint.str());
    EXPECT_EQ(dlg.seen[0].typed, u"s3cret");
    // The second click hides the hint again: the caption goes back, the area is empty, and the
    // typed password is still there.
    if (c.clicks > 1) {
      EXPECT_EQ(dlg.seen[1].caption, u"Show &Hint");
      EXPECT_EQ(dlg.seen[1].hint, u"");
      EXPECT_EQ(dlg.seen[1].typed, u"s3cret");
    }
    if (c.result == IDOK) {
      EXPECT_EQ(dlg.GetEncryptionPassword(), CString(u"s3cret"));
    }
  }
}

TEST_F(DialogsTest, DrawingClassesPaintOffScreenAndRestoreTheContext) {
  for (bool printer : {false, true}) {
    SCOPED_TRACE(printer);
    CDC target;
    target.Attach(printer ? CreatePrinterDCW(40, 40) : CreateSurfaceDC(40, 40));
    HGDIOBJ penBefore = GetCurrentObject(target, OBJ_PEN);
    {
      // The inner block ends the drawing. Brush and pen are declared after the memory context and
      // so are destroyed before it, while it can still take back its old objects. Its own end
      // comes last, and after that the target must show the picture.
      CMemDC mem(&target);
      CSelPen pen(&mem, RGB(207, 207, 207));
      CSelBrush brush(&mem, RGB(230, 230, 230));
      RECT box{5, 5, 25, 25};
      mem.Rectangle(&box);
      pen.Select(RGB(255, 0, 0));  // re-selecting puts the first pen back before deleting it
      MoveToEx(mem, 30, 0, nullptr);
      // A line stops short of its end point, so it covers rows 0 to 38. The check below reads row
      // 10.
      LineTo(mem, 30, 39);
      // On a surface the picture may not reach the target before the block ends. The printer
      // context isn't checked for this.
      if (!printer) {
        EXPECT_EQ(GetPixel(target, 10, 10), RGB(255, 255, 255)) << "not yet copied";
      }
    }
    // Three pixels tell three objects apart: the edge has the first pen's grey, the inside has the
    // brush, and the line has the red pen selected later. Had the new pen been ignored, the line
    // would be grey.
    EXPECT_EQ(GetPixel(target, 5, 5), RGB(207, 207, 207));
    EXPECT_EQ(GetPixel(target, 10, 10), RGB(230, 230, 230));
    EXPECT_EQ(GetPixel(target, 30, 10), RGB(255, 0, 0));
    EXPECT_EQ(GetCurrentObject(target, OBJ_PEN), penBefore);
    // Detached first, so that the wrapper's destructor doesn't delete a context that is already
    // gone.
    DeleteDC(target.Detach());
  }
}

// The details dialog grows its text area with it and keeps OK centred at the bottom.
class ResizingDetails : public CDlg_MsgDetails {
 protected:
  BOOL OnInitDialog() override {
    CDlg_MsgDetails::OnInitDialog();
    // Resizes before a scripted click can close the dialog, and reads both rectangles right after
    // it. The base class has to run first, since the layout needs the controls as it set them up.
    MoveWindow(m_hWnd, 0, 0, 680, 340, TRUE);
    html = GetItemRect(1042);
    ok = GetItemRect(IDOK);
    return TRUE;
  }

 public:
  // Both stay zero until the dialog opens. They are public because the test reads them after
  // DoModal, when the windows no longer exist.
  RECT html{};
  RECT ok{};
};

TEST_F(DialogsTest, ResizingTheDetailsGrowsTheTextAndCentresOk) {
  ScriptedUi ui{UiScript().Click(IDOK)};
  ResizingDetails dlg;
  dlg.m_strDetails = u"x";
  ASSERT_EQ(dlg.DoModal(), IDOK);
  // The template in dialog units: dialog 274 x 137, text 6,6 263 x 100, OK 114,113 46 x 16.
  RECT dialog{0, 0, 274, 137};
  RECT text{6, 6, 6 + 263, 6 + 100};
  RECT ok{114, 113, 114 + 46, 113 + 16};
  // Converts the template to pixels with the system's own mapping, so the expected values don't
  // depend on a fixed size of the dialog font.
  for (RECT* r : {&dialog, &text, &ok}) MapDialogRect(nullptr, r);
  EXPECT_EQ(dlg.html.left, text.left);
  // All the added width goes to the text: its template width plus 680 less the dialog's template
  // width. The height follows the same rule with 340.
  EXPECT_EQ(dlg.html.right - dlg.html.left, (text.right - text.left) + 680 - dialog.right);
  EXPECT_EQ(dlg.html.bottom - dlg.html.top, (text.bottom - text.top) + 340 - dialog.bottom);
  EXPECT_EQ(dlg.ok.right - dlg.ok.left, ok.right - ok.left);
  // One pixel is allowed, because halving an odd sum or an odd remainder rounds.
  EXPECT_NEAR((dlg.ok.left + dlg.ok.right) / 2, 680 / 2, 1) << "centred";
  // The gap below OK stays as in the template, where it is 137 - 129 = 8 dialog units.
  EXPECT_EQ(dlg.ok.bottom, 340 - (dialog.bottom - ok.bottom));
}

TEST_F(DialogsTest, ColourControlAnswersWithItsColoursAndBlinks) {
  CDC dc;
  dc.Attach(CreateSurfaceDC(4, 4));
  struct Case {
    COLORREF back;
    COLORREF text;
    UINT kind;
    bool brush;
    COLORREF textAfter;
    int mode;
  } cases[] = {
      // Only a background: the static's text colour is the window text colour, transparent.
      {RGB(230, 230, 230), CLR_NONE_VALUE, CTLCOLOR_STATIC, true, GetSysColor(COLOR_WINDOWTEXT),
       TRANSPARENT},
      {CLR_NONE_VALUE, CLR_NONE_VALUE, CTLCOLOR_STATIC, false, 0, 0},  // the parent's handling
      {CLR_NONE_VALUE, RGB(26, 74, 114), CTLCOLOR_SCROLLBAR, false, 0, 0},
      {CLR_SYS_FLAG | COLOR_HIGHLIGHT, CLR_NONE_VALUE, CTLCOLOR_BTN, true,
       GetSysColor(COLOR_BTNTEXT), TRANSPARENT},
  };
  for (const Case& c : cases) {
    CColorStatic control;
    control.m_crBkgnd = c.back;
    control.m_crText = c.text;
    // A colour that no case expects, so a match afterwards shows that the control set the text
    // colour itself.
    SetTextColor(dc, RGB(1, 2, 3));
    HBRUSH brush = control.CtlColor(&dc, c.kind);
    EXPECT_EQ(brush != nullptr, c.brush);
    // No brush means that the parent colours the control, and there is nothing further to compare.
    if (!c.brush) continue;
    EXPECT_EQ(GetTextColor(dc), c.textAfter);
    EXPECT_EQ(GetBkMode(dc), c.mode);
    RECT r{0, 0, 4, 4};
    // A brush doesn't show its colour directly, so it is used to fill the surface and one pixel is
    // read back.
    FillRect(dc, &r, brush);
    // With the flag set, the low byte is a system colour index and not a red value: for
    // COLOR_HIGHLIGHT it is 13, which is looked up before comparing.
    const COLORREF expected =
        (c.back & CLR_SYS_FLAG) ? GetSysColor(static_cast<int>(c.back & 0xFF)) : c.back;
    EXPECT_EQ(GetPixel(dc, 1, 1), expected);
  }
  CColorStatic blinking;
  blinking.m_bBlinkBkgnd = TRUE;
  blinking.m_crBlinkBkgnd[0] = RGB(255, 0, 0);
  blinking.m_crBlinkBkgnd[1] = RGB(0, 0, 255);
  RECT r{0, 0, 4, 4};
  // The colour is read before the timer advances it. The third step expects the first colour
  // again, so the index must wrap after the two entries.
  for (COLORREF expected : {RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 0, 0)}) {
    FillRect(dc, &r, blinking.CtlColor(&dc, CTLCOLOR_STATIC));
    EXPECT_EQ(GetPixel(dc, 1, 1), expected);
    blinking.OnBlinkTimer();
  }
  DeleteDC(dc.Detach());
}

}  // namespace

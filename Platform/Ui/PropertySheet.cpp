// Property sheets and wizards on the dialog manager: the sheet is a dialog window with its
// frame (SheetFrame.h: tabs, or a wizard's header and watermark) and buttons; each page is a
// child dialog made from its template when it is first shown, hidden while another page is
// shown. Notifications reach a page as WM_NOTIFY with a PSHNOTIFY whose sender is the sheet; a
// page answers through DWLP_MSGRESULT, as on Windows. With pictures on (ModalSnapshots.h) each
// page is pictured as it is left and as the sheet ends.
#include <memory>
#include <vector>

#include "Platform/Gdi/WindowPainting.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/DialogManager.h"
#include "Platform/Ui/DialogUnits.h"
#include "Platform/Ui/ModalSnapshots.h"
#include "Platform/Ui/Prsht.h"
#include "Platform/Ui/ScriptPlayer.h"
#include "Platform/Ui/SheetFrame.h"
#include "Platform/Win32/HandleTable.h"
#include "Platform/Win32/LastError.h"

// A page made with CreatePropertySheetPageW.
struct PropSheetPage : platform::KernelObject {
  // A copy of the caller's structure only: the strings and the template name it points to are not
  // copied and must outlive their use.
  PROPSHEETPAGEW page;
};

namespace platform::ui::detail {
namespace {

// Both sizes are in dialog units and go through DialogUnitsX and DialogUnitsY before use.
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;

struct Page {
  PROPSHEETPAGEW record;  // its address is what WM_INITDIALOG receives
  // The resource id taken from pszTemplate; messages and page answers name a page by it.
  int templateId = 0;
  // Null until CreatePage succeeds; Apply reads null as a page that has nothing to apply.
  HWND hwnd = nullptr;
};

// The sheet window's own state, shared between the window and PropertySheetW. The base class
// carries the result and the ended flag that End sets.
class SheetState : public DialogState {
 public:
  DWORD flags = 0;
  // One allocation per page keeps each record's address fixed however the vector grows, since page
  // procedures and callbacks are given that address.
  std::vector<std::unique_ptr<Page>> pages;
  // -1 until Activate shows the first page; CurrentPage and PictureCurrent allow for it.
  int current = -1;
  HBITMAP watermark = nullptr;
  HBITMAP header = nullptr;
  SheetFrame frame;

  bool Wizard() const { return (flags & (PSH_WIZARD | PSH_WIZARD97)) != 0; }
  INT_PTR CancelResult() const override { return 0; }
};

std::shared_ptr<SheetState> SheetOf(HWND sheet) { return GetWindowObject<SheetState>(sheet); }

// Sends synchronously, so the PSHNOTIFY can live on the stack. A page without a window yields 0,
// which callers read as consent, so leaving or cancelling works even when no page is shown.
LRESULT Notify(HWND sheet, HWND page, UINT code, LPARAM lParam = 0) {
  if (page == nullptr || !IsWindow(page)) return 0;
  PSHNOTIFY nm;
  nm.hdr.hwndFrom = sheet;
  nm.hdr.idFrom = 0;
  nm.hdr.code = code;
  nm.lParam = lParam;
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

// Makes page |index|'s window (once); false when its template is missing or its callback
// refuses.
bool CreatePage(HWND sheet, SheetState& s, int index) {
  Page& p = *s.pages[static_cast<std::size_t>(index)];
  if (p.hwnd != nullptr) return true;
  // A refusal leaves the page's window null, so the callback is asked again the next time the page
  // is wanted.
  if ((p.record.dwFlags & PSP_USECALLBACK) && p.record.pfnCallback != nullptr &&
      p.record.pfnCallback(nullptr, PSPCB_CREATE, &p.record) == 0) {
    return false;
  }
  std::shared_ptr<ResourceModule> module;
  const DialogTemplate* t = FindTemplate(p.record.hInstance, p.record.pszTemplate, module);
  if (t == nullptr) return false;
  // The window is recorded only when CreateFromTemplate returns; until then a lookup by window
  // does not find the page.
  p.hwnd = CreateFromTemplate(p.record.hInstance, *t, sheet, p.record.pfnDlgProc,
                              reinterpret_cast<LPARAM>(&p.record), WS_CHILD);
  return p.hwnd != nullptr;
}

// Accepts a template id or a page window, since callers pass both. The first match wins when two
// pages share a template; -1 means no match, and the range checks in Activate, SetCurSel and Move
// stop on it.
int IndexOfTemplate(const SheetState& s, LRESULT id) {
  for (std::size_t i = 0; i < s.pages.size(); ++i) {
    if (s.pages[i]->templateId == id || reinterpret_cast<LRESULT>(s.pages[i]->hwnd) == id) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Shows page |index| without asking the page that is shown (the caller did). PSN_SETACTIVE may
// refuse (-1: the next page in |step|'s direction is tried) or name another page.
bool Activate(HWND sheet, SheetState& s, int index, int step) {
  // The bound ends a ring of pages that name each other: with three pages, four tries are made and
  // then the call fails.
  for (int guard = 0; guard <= static_cast<int>(s.pages.size()); ++guard) {
    // Also catches the -1 of an unknown template id and a step past either end.
    if (index < 0 || index >= static_cast<int>(s.pages.size())) return false;
    if (!CreatePage(sheet, s, index)) return false;
    HWND page = s.pages[static_cast<std::size_t>(index)]->hwnd;
    if (s.current >= 0 && s.current != index) {
      ShowWindow(s.pages[static_cast<std::size_t>(s.current)]->hwnd, SW_HIDE);
    }
    s.frame.Present(page, index);
    ShowWindow(page, SW_SHOW);
    int previous = s.current;
    // Set before the notification, so a page that asks for the current page while handling
    // PSN_SETACTIVE finds itself.
    s.current = index;
    LRESULT answer = Notify(sheet, page, PSN_SETACTIVE);
    if (answer == 0) {
      if (previous >= 0 && previous != index) {
        ShowWindow(s.pages[static_cast<std::size_t>(previous)]->hwnd, SW_HIDE);
      }
      return true;
    }
    // A refusal puts the previous page back before the next try, so when the tries run out the
    // sheet still shows the page it had.
    ShowWindow(page, SW_HIDE);
    s.current = previous;
    if (previous >= 0) {
      s.frame.Present(s.pages[static_cast<std::size_t>(previous)]->hwnd, previous);
      ShowWindow(s.pages[static_cast<std::size_t>(previous)]->hwnd, SW_SHOW);
    }
    // Going back from page 3, a refusal (-1) by page 2 tries page 1. A step of 0 counts as
    // forward, and any other answer is looked up as a template id.
    index = answer == -1 ? index + (step == 0 ? 1 : step) : IndexOfTemplate(s, answer);
  }
  return false;
}

HWND CurrentPage(const SheetState& s) {
  return s.current >= 0 ? s.pages[static_cast<std::size_t>(s.current)]->hwnd : nullptr;
}

// Must run while the page is still shown. The name comes from the template id, sheet-101.png for
// template 101, so a page pictured again gets the same name.
void PictureCurrent(HWND sheet, const SheetState& s) {
  if (s.current < 0) return;
  SaveSnapshotAs(
      sheet,
      "sheet-" + std::to_string(s.pages[static_cast<std::size_t>(s.current)]->templateId) + ".png");
}

// Leaves the shown page: false when it refuses.
bool LeaveCurrent(HWND sheet, SheetState& s) {
  // The picture is taken before the page is asked, so a page that refuses to leave is pictured
  // too. Nothing is hidden here; Activate does that.
  PictureCurrent(sheet, s);
  return Notify(sheet, CurrentPage(s), PSN_KILLACTIVE) == 0;
}

bool SetCurSel(HWND sheet, SheetState& s, int index) {
  if (index < 0 || index >= static_cast<int>(s.pages.size())) return false;
  // Choosing the shown page succeeds without any notification.
  if (index == s.current) return true;
  if (!LeaveCurrent(sheet, s)) return false;
  // The direction matters only if the target refuses: the search then goes on the same way, away
  // from the page just left.
  return Activate(sheet, s, index, index > s.current ? 1 : -1);
}

// Only marks the sheet as ended and leaves the window in place. The posted WM_NULL has no effect
// of its own; it wakes a message loop that waits on an empty queue so that the flag can be seen.
void End(HWND sheet, SheetState& s, INT_PTR result) {
  PictureCurrent(sheet, s);
  s.result = result;
  s.ended = true;
  PostMessageW(sheet, WM_NULL, 0, 0);
}

// PSN_APPLY to every page that was created; false (the sheet stays) when one refuses.
bool Apply(HWND sheet, SheetState& s, bool closing) {
  for (std::size_t i = 0; i < s.pages.size(); ++i) {
    HWND page = s.pages[i]->hwnd;
    if (page == nullptr) continue;  // never shown: nothing to apply
    // lParam tells the page whether the sheet closes afterwards (OK) or stays open (Apply). Pages
    // are asked in order and the first refusal stops the round; those before it have already
    // applied.
    LRESULT answer = Notify(sheet, page, PSN_APPLY, closing ? TRUE : FALSE);
    if (answer == PSNRET_INVALID) {
      // PSNRET_INVALID brings the refusing page to the front so that the user can correct it;
      // PSNRET_INVALID_NOCHANGEPAGE leaves the shown page as it is.
      if (static_cast<int>(i) != s.current) Activate(sheet, s, static_cast<int>(i), 0);
      return false;
    }
    if (answer == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  // Reached only when no created page refused. Apply stays grey until a page sends PSM_CHANGED; a
  // wizard has no such button.
  if (HWND apply = GetDlgItem(sheet, ID_APPLY_NOW)) EnableWindow(apply, FALSE);
  return true;
}

void Ok(HWND sheet, SheetState& s) {
  // PSN_KILLACTIVE comes first, as it is the shown page's chance to reject its input before any
  // page applies.
  if (!LeaveCurrent(sheet, s)) return;
  if (Apply(sheet, s, true)) End(sheet, s, 1);
}

void Cancel(HWND sheet, SheetState& s) {
  if (Notify(sheet, CurrentPage(s), PSN_QUERYCANCEL) != 0) return;
  // PSN_RESET goes to all pages, not just the shown one; Notify passes over those without a
  // window.
  for (const auto& p : s.pages) Notify(sheet, p->hwnd, PSN_RESET);
  End(sheet, s, 0);
}

// The page's answer picks the target: 0 takes the neighbour, -1 stays, and another value names a
// page by template id. Next on the last page gives a target out of range and returns before
// PSN_KILLACTIVE is sent.
void Move(HWND sheet, SheetState& s, int step) {
  LRESULT answer = Notify(sheet, CurrentPage(s), step > 0 ? PSN_WIZNEXT : PSN_WIZBACK);
  if (answer == -1) return;
  int target = answer == 0 ? s.current + step : IndexOfTemplate(s, answer);
  if (target < 0 || target >= static_cast<int>(s.pages.size())) return;
  if (!LeaveCurrent(sheet, s)) return;
  // |step| stays the direction even when the page named a distant target, so a refusal there moves
  // on in the way the user was going.
  Activate(sheet, s, target, step);
}

void Finish(HWND sheet, SheetState& s) {
  // Only the shown page is asked, and any nonzero answer keeps the wizard open. Neither
  // PSN_KILLACTIVE nor PSN_APPLY is sent on this path.
  if (Notify(sheet, CurrentPage(s), PSN_WIZFINISH) != 0) return;
  End(sheet, s, 1);
}

// Gives the default-button look (and Enter) to button |id| of the row and takes it from the rest.
void SetDefaultButton(HWND sheet, int id) {
  for (int button : {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDCANCEL}) {
    HWND hwnd = GetDlgItem(sheet, button);
    if (hwnd == nullptr) continue;
    // The type bits are cleared first because BS_PUSHBUTTON is 0: or-ing it in could not take
    // BS_DEFPUSHBUTTON away.
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE) & ~static_cast<LONG>(BS_TYPEMASK);
    SetWindowLongW(hwnd, GWL_STYLE, style | (button == id ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
  }
}

void SetWizButtons(HWND sheet, const SheetState& s, DWORD buttons) {
  EnableWindow(GetDlgItem(sheet, ID_WIZBACK), (buttons & PSWIZB_BACK) ? TRUE : FALSE);
  EnableWindow(GetDlgItem(sheet, ID_WIZNEXT), (buttons & PSWIZB_NEXT) ? TRUE : FALSE);
  HWND finish = GetDlgItem(sheet, ID_WIZFINISH);
  // A disabled Finish still counts as wanted, so it is shown grey and hides Next when the two
  // share a place.
  bool finishWanted = (buttons & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
  if (s.flags & PSH_WIZARDHASFINISH) {
    EnableWindow(finish, (buttons & PSWIZB_FINISH) ? TRUE : FALSE);
  } else {
    // Finish takes the place of Next.
    ShowWindow(finish, finishWanted ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(sheet, ID_WIZNEXT), finishWanted ? SW_HIDE : SW_SHOW);
    EnableWindow(finish, (buttons & PSWIZB_FINISH) ? TRUE : FALSE);
  }
  // The default is the button that goes on: Next, else Finish, else Back, else Cancel; a
  // disabled Next keeps no default frame and Enter finishes.
  const bool nextShown = (s.flags & PSH_WIZARDHASFINISH) || !finishWanted;
  // Without a separate Finish, Back with Next makes Next the default, Back with Finish makes it
  // Finish, and Back with a disabled Finish makes it Back.
  SetDefaultButton(sheet, (buttons & PSWIZB_NEXT) && nextShown ? ID_WIZNEXT
                          : (buttons & PSWIZB_FINISH)          ? ID_WIZFINISH
                          : (buttons & PSWIZB_BACK)            ? ID_WIZBACK
                                                               : IDCANCEL);
}

// A dialog procedure's return value only says that the message was handled; the sender gets the
// value stored in DWLP_MSGRESULT.
INT_PTR Answer(HWND sheet, LRESULT value) {
  SetWindowLongPtrW(sheet, DWLP_MSGRESULT, value);
  return TRUE;
}

INT_PTR SheetProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam) {
  // The local shared pointer keeps the state alive while a handler runs, even if the window lets
  // go of it meanwhile.
  auto state = SheetOf(sheet);
  if (!state) return FALSE;
  SheetState& s = *state;
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          Ok(sheet, s);
          return TRUE;
        case IDCANCEL:
          Cancel(sheet, s);
          return TRUE;
        case ID_APPLY_NOW:
          // The shown page must agree to PSN_KILLACTIVE before anything applies. It stays on view
          // afterwards, since neither call hides it unless another page refuses.
          if (LeaveCurrent(sheet, s)) Apply(sheet, s, false);
          return TRUE;
        case ID_WIZBACK:
          Move(sheet, s, -1);
          return TRUE;
        case ID_WIZNEXT:
          Move(sheet, s, 1);
          return TRUE;
        case ID_WIZFINISH:
          Finish(sheet, s);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_NOTIFY: {
      // A click on a tab: the sheet leaves the page (which may refuse) and shows the tab's page.
      const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
      if (nm == nullptr || nm->idFrom != static_cast<UINT_PTR>(SheetFrame::kTabsId)) return FALSE;
      // A nonzero answer to TCN_SELCHANGING stops the tab change, hence the inversion. The page
      // has been asked here, so TCN_SELCHANGE goes straight to Activate.
      if (nm->code == TCN_SELCHANGING) return Answer(sheet, LeaveCurrent(sheet, s) ? FALSE : TRUE);
      if (nm->code == TCN_SELCHANGE) {
        const int wanted = static_cast<int>(SendMessageW(nm->hwndFrom, TCM_GETCURSEL, 0, 0));
        if (!Activate(sheet, s, wanted, wanted > s.current ? 1 : -1)) {
          // The tab control has already moved its selection, so it is set back to the page that is
          // still shown.
          SendMessageW(nm->hwndFrom, TCM_SETCURSEL, static_cast<WPARAM>(s.current), 0);
        }
      }
      return Answer(sheet, 0);
    }
    case WM_CTLCOLORSTATIC: {
      // The wizard's header band is white (the window colour), as the system draws it.
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      if (id != SheetFrame::kHeaderId && id != SheetFrame::kHeaderTitleId &&
          id != SheetFrame::kHeaderSubtitleId) {
        return FALSE;
      }
      SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
      // The brush is returned directly and not through Answer, because for the WM_CTLCOLOR
      // messages the dialog procedure's own return value is the result.
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    }
    case PSM_SETCURSEL: {
      int index = static_cast<int>(wParam);
      if (lParam != 0) index = IndexOfTemplate(s, lParam);
      return Answer(sheet, SetCurSel(sheet, s, index) ? TRUE : FALSE);
    }
    case PSM_SETCURSELID:
      return Answer(sheet, SetCurSel(sheet, s, IndexOfTemplate(s, lParam)) ? TRUE : FALSE);
    case PSM_SETWIZBUTTONS:
      SetWizButtons(sheet, s, static_cast<DWORD>(lParam));
      return Answer(sheet, 0);
    case PSM_PRESSBUTTON: {
      // The order is that of the PSBTN_ values, from 0 for Back to 5 for Cancel, so wParam indexes
      // the table; larger values are ignored.
      static constexpr int kIds[] = {ID_WIZBACK, ID_WIZNEXT,   ID_WIZFINISH,
                                     IDOK,       ID_APPLY_NOW, IDCANCEL};
      if (wParam < std::size(kIds)) {
        HWND button = GetDlgItem(sheet, kIds[wParam]);
        // A press from code obeys the same rule as a click: a disabled button does nothing.
        if (button != nullptr && IsWindowEnabled(button)) Command(sheet, kIds[wParam]);
      }
      return Answer(sheet, 0);
    }
    case PSM_CHANGED:
      if (HWND apply = GetDlgItem(sheet, ID_APPLY_NOW)) EnableWindow(apply, TRUE);
      return Answer(sheet, 0);
    case PSM_UNCHANGED:
      return Answer(sheet, 0);
    case PSM_APPLY:
      // When the shown page refuses to leave, no page is asked to apply.
      return Answer(sheet, LeaveCurrent(sheet, s) && Apply(sheet, s, false) ? TRUE : FALSE);
    case PSM_CANCELTOCLOSE:
      EnableWindow(GetDlgItem(sheet, IDCANCEL), FALSE);
      // Only the caption changes: the button keeps IDOK, so pressing Close still runs Ok.
      SetWindowTextW(GetDlgItem(sheet, IDOK), u"Close");
      return Answer(sheet, 0);
    case PSM_QUERYSIBLINGS: {
      LRESULT answer = 0;
      for (const auto& p : s.pages) {
        // Pages are asked in order, and the first nonzero answer ends the query. Pages not yet
        // created are left out.
        if (p->hwnd != nullptr && answer == 0) {
          answer = SendMessageW(p->hwnd, PSM_QUERYSIBLINGS, wParam, lParam);
        }
      }
      return Answer(sheet, answer);
    }
    case PSM_GETCURRENTPAGEHWND:
      return Answer(sheet, reinterpret_cast<LRESULT>(CurrentPage(s)));
    case PSM_SETTITLEW:
      if (lParam != 0 && !IS_INTRESOURCE(reinterpret_cast<LPCWSTR>(lParam))) {
        SetWindowTextW(sheet, reinterpret_cast<LPCWSTR>(lParam));
      }
      return Answer(sheet, 0);
    case PSM_SETFINISHTEXTW:
      if (lParam != 0)
        SetWindowTextW(GetDlgItem(sheet, ID_WIZFINISH), reinterpret_cast<LPCWSTR>(lParam));
      return Answer(sheet, 0);
    case PSM_HWNDTOINDEX:
      return Answer(sheet, IndexOfTemplate(s, static_cast<LRESULT>(wParam)));
    case PSM_INDEXTOHWND:
      // A valid index still gives 0 when that page has not been created yet.
      return Answer(sheet,
                    wParam < s.pages.size() ? reinterpret_cast<LRESULT>(s.pages[wParam]->hwnd) : 0);
    case PSM_IDTOINDEX:
      return Answer(sheet, IndexOfTemplate(s, lParam));
    case PSM_INDEXTOID:
      return Answer(sheet, wParam < s.pages.size() ? s.pages[wParam]->templateId : 0);
    default:
      return FALSE;
  }
}

// Buttons are 50 by 14 dialog units with 4 between them, as the system lays them out.
void AddButton(HWND sheet, HINSTANCE instance, int id, const char16_t* text, int x, int y,
               DWORD type) {
  HWND button =
      CreateWindowExW(0, WC_BUTTONW, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | type, x, y,
                      DialogUnitsX(kButtonWidth), DialogUnitsY(kButtonHeight), sheet,
                      reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), instance, nullptr);
  // A new control starts with the system font, so the dialog font is set explicitly.
  SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont()), FALSE);
}

// Takes either form of a Win32 string argument: a pointer to text or a resource id in the low
// word. The zeroed buffer makes an id that cannot be loaded come out empty, and resource text is
// cut at 259 characters.
std::u16string TextOf(HINSTANCE instance, LPCWSTR text) {
  if (text == nullptr) return {};
  if (!IS_INTRESOURCE(text)) return text;
  char16_t buffer[260] = {};
  LoadStringW(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), buffer, 260);
  return buffer;
}

// What the frame shows of each page: its title (the template's caption unless the page names
// one), its header texts, and its template's size.
std::vector<SheetPageLook> LooksOf(const SheetState& s) {
  // Covers all pages before any page window exists, because SheetRect is given the whole list to
  // size the sheet. A page without a template keeps an empty title unless it names one.
  std::vector<SheetPageLook> looks;
  for (const auto& p : s.pages) {
    SheetPageLook look;
    std::shared_ptr<ResourceModule> module;
    const PROPSHEETPAGEW& r = p->record;
    if (const DialogTemplate* t = FindTemplate(r.hInstance, r.pszTemplate, module)) {
      look.templateRect = t->rect;
      look.title = t->caption;
    }
    // Comes after the template lookup so that the page's own title replaces the caption.
    if (r.dwFlags & PSP_USETITLE) look.title = TextOf(r.hInstance, r.pszTitle);
    if (r.dwFlags & PSP_USEHEADERTITLE) look.headerTitle = TextOf(r.hInstance, r.pszHeaderTitle);
    if (r.dwFlags & PSP_USEHEADERSUBTITLE) {
      look.headerSubtitle = TextOf(r.hInstance, r.pszHeaderSubTitle);
    }
    // Only a PSH_WIZARD97 sheet shows headers; in any other, each page counts as hiding its
    // header.
    look.hideHeader = (r.dwFlags & PSP_HIDEHEADER) != 0 || (s.flags & PSH_WIZARD97) == 0;
    looks.push_back(look);
  }
  return looks;
}

bool IsBitmap(HBITMAP bitmap) {
  // The typed lookup finds nothing for a handle of another kind, so a non-null handle alone is not
  // enough.
  return bitmap != nullptr && HandleTable::Instance().Get<BitmapObject>(bitmap) != nullptr;
}

}  // namespace
}  // namespace platform::ui::detail

using platform::ui::detail::SheetState;

// Runs a modal sheet from start to end. The pages are copied and checked first, then the frame is
// measured, the window and its buttons are made and the start page is shown; RunModal then blocks
// until the sheet ends. End records 1 for OK or Finish and 0 for Cancel, while failures before the
// modal run return -1.
INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) {
  namespace d = platform::ui::detail;
  // ppsp and phpage share storage in the header, so the one null test covers both kinds of page
  // list.
  if (header == nullptr || header->nPages == 0 || (header->dwFlags & PSH_MODELESS) != 0 ||
      (header->ppsp == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto state = std::make_shared<SheetState>();
  state->flags = header->dwFlags;
  for (UINT i = 0; i < header->nPages; ++i) {
    auto page = std::make_unique<d::Page>();
    if (header->dwFlags & PSH_PROPSHEETPAGE) {
      page->record = header->ppsp[i];
    } else {
      auto made = platform::HandleTable::Instance().Get<PropSheetPage>(header->phpage[i]);
      if (!made) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
      }
      page->record = made->page;
    }
    // Pages are identified by number throughout, so a template in memory or one named by a string
    // is turned down.
    if ((page->record.dwFlags & PSP_DLGINDIRECT) || !IS_INTRESOURCE(page->record.pszTemplate)) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return -1;
    }
    page->templateId = static_cast<int>(reinterpret_cast<ULONG_PTR>(page->record.pszTemplate));
    state->pages.push_back(std::move(page));
  }
  // The header's bitmaps are taken as given; only bitmap objects count as present.
  if ((header->dwFlags & PSH_WATERMARK) && (header->dwFlags & PSH_USEHBMWATERMARK)) {
    state->watermark = header->hbmWatermark;
  }
  if ((header->dwFlags & PSH_HEADER) && (header->dwFlags & PSH_USEHBMHEADER)) {
    state->header = header->hbmHeader;
  }
  std::u16string caption = d::TextOf(header->hInstance, header->pszCaption);
  if (header->dwFlags & PSH_PROPTITLE) caption = u"Properties for " + caption;
  // A wizard takes its caption plain, which undoes the prefix just added for PSH_PROPTITLE.
  if (state->Wizard()) caption = d::TextOf(header->hInstance, header->pszCaption);
  const std::vector<d::SheetPageLook> looks = d::LooksOf(*state);
  RECT rect = state->frame.SheetRect(state->Wizard(), looks);
  // Read before the modal run can change it, and handed on to RunModal.
  bool parentWasEnabled = header->hwndParent != nullptr && IsWindowEnabled(header->hwndParent);
  HWND sheet =
      d::CreateDialogWindow(header->hwndParent, caption, WS_POPUP | WS_CAPTION | WS_SYSMENU, rect,
                            header->hInstance, d::SheetProc, state);
  if (sheet == nullptr) return -1;
  SendMessageW(sheet, WM_SETFONT, reinterpret_cast<WPARAM>(platform::ui::DialogFont()), FALSE);
  state->frame.Build(sheet, state->Wizard(), looks, state->watermark, state->header);
  // The buttons end at the frame's right margin.
  const bool apply = !state->Wizard() && (header->dwFlags & PSH_NOAPPLYNOW) == 0;
  const int count = state->Wizard() ? 4 : apply ? 3 : 2;
  const int step = platform::ui::DialogUnitsX(d::kButtonWidth + 4);
  const POINT end = state->frame.ButtonRowEnd();
  const int y = end.y;
  // Each step includes a gap of 4, and the last button needs none, so one gap is given back. In
  // dialog units three buttons start at end - 3 * 54 + 4 = end - 158, which is 3 * 50 + 2 * 4.
  int x = end.x - count * step + platform::ui::DialogUnitsX(4);
  if (state->Wizard()) {
    // Without its own place, Finish shares Next's, shown in its stead (SetWizButtons).
    const bool finishApart = (header->dwFlags & PSH_WIZARDHASFINISH) != 0;
    // |count| is 4 for any wizard, but a shared place leaves only three in use; moving one step
    // right keeps Cancel at the margin.
    if (!finishApart) x += step;
    d::AddButton(sheet, header->hInstance, ID_WIZBACK, u"< Back", x, y, BS_PUSHBUTTON);
    d::AddButton(sheet, header->hInstance, ID_WIZNEXT, u"Next >", x + step, y, BS_DEFPUSHBUTTON);
    d::AddButton(sheet, header->hInstance, ID_WIZFINISH, u"Finish",
                 x + (finishApart ? 2 : 1) * step, y, BS_PUSHBUTTON);
    d::AddButton(sheet, header->hInstance, IDCANCEL, u"Cancel", x + (finishApart ? 3 : 2) * step, y,
                 BS_PUSHBUTTON);
    // Must come before Activate, or it would overwrite the buttons that the first page chooses in
    // PSN_SETACTIVE.
    d::SetWizButtons(sheet, *state, PSWIZB_NEXT);
  } else {
    d::AddButton(sheet, header->hInstance, IDOK, u"OK", x, y, BS_DEFPUSHBUTTON);
    d::AddButton(sheet, header->hInstance, IDCANCEL, u"Cancel", x + step, y, BS_PUSHBUTTON);
    if (apply) {
      d::AddButton(sheet, header->hInstance, ID_APPLY_NOW, u"Apply", x + 2 * step, y,
                   BS_PUSHBUTTON);
      EnableWindow(GetDlgItem(sheet, ID_APPLY_NOW), FALSE);
    }
  }
  if ((header->dwFlags & PSH_USECALLBACK) && header->pfnCallback != nullptr) {
    // Called when the buttons exist but no page does yet, so the program can adjust the sheet
    // before anything is shown.
    header->pfnCallback(sheet, PSCB_INITIALIZED, 0);
  }
  UINT start = header->nStartPage < header->nPages ? header->nStartPage : 0;
  // The direction of 1 lets a start page that refuses pass the turn to the one after it.
  if (!d::Activate(sheet, *state, static_cast<int>(start), 1)) {
    DestroyWindow(sheet);
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  platform::ui::ShownDialog shown = d::Snapshot(sheet, 0);
  for (const auto& p : state->pages) shown.pages.push_back(p->templateId);
  shown.watermark = d::IsBitmap(state->watermark);
  shown.header = d::IsBitmap(state->header);
  INT_PTR result = d::RunModal(sheet, header->hwndParent, parentWasEnabled, std::move(shown));
  // Release reaches all pages with a callback, including those whose window was not created.
  // |state| still owns the records here, so the pointers passed are valid.
  for (const auto& p : state->pages) {
    if ((p->record.dwFlags & PSP_USECALLBACK) && p->record.pfnCallback != nullptr) {
      p->record.pfnCallback(nullptr, PSPCB_RELEASE, &p->record);
    }
  }
  return result;
}

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
  if (page == nullptr) return nullptr;
  auto made = std::make_shared<PropSheetPage>();
  made->page = *page;
  return static_cast<HPROPSHEETPAGE>(platform::HandleTable::Instance().Insert(made));
}

// PropertySheetW copies the structure out of the handle's object, so closing the handle does not
// change the records of a sheet that is already running.
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  return platform::HandleTable::Instance().CloseAs<PropSheetPage>(page) ? TRUE : FALSE;
}

/*
 * Ties a C++ object to a dialog window made from a template and turns its messages into method
 * calls. DoModal and Create pass the object's address to DialogProc, which on WM_INITDIALOG stores
 * it in the window's DWLP_USER slot and sets m_hWnd. Later messages find the object there and go
 * to Dispatch. That offers drawing, colour and delete-item messages to the control's own wrapper
 * first, then calls the dialog's handlers. m_clrBackground and m_brBackground must keep the same
 * colour, as one fills the dialog and the other backs its controls.
 */
#include "Platform/AFX/CTPageDlgBase.h"

#include "Platform/AFX/AfxModuleState.h"
#include "Platform/Ui/ControlPainter.h"
#include "Platform/Ui/ControlText.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"

CTPageDlgBase::CTPageDlgBase(UINT nIDTemplate, HWND hParent)
    : m_nIDTemplate(nIDTemplate),
      m_hParent(hParent),
      m_clrBackground(GetSysColor(COLOR_BTNFACE)),
      m_clrText(GetSysColor(COLOR_WINDOWTEXT)) {
  m_brBackground.CreateSolidBrush(m_clrBackground);
}

// The derived part is already gone here, so messages sent while the window closes do not reach its
// overrides. A class that needs them calls DestroyWindow earlier.
CTPageDlgBase::~CTPageDlgBase() { DestroyWindow(); }

void CTPageDlgBase::SetBackgroundColor(COLORREF color) {
  m_clrBackground = color;
  // The new brush replaces the old one, which Attach deletes. No repaint is asked for here.
  m_brBackground.CreateSolidBrush(color);
}

INT_PTR CTPageDlgBase::DoModal() {
  return DialogBoxParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), m_hParent,
                         &CTPageDlgBase::DialogProc, reinterpret_cast<LPARAM>(this));
}

BOOL CTPageDlgBase::Create(HWND hParent) {
  m_hParent = hParent;
  HWND hwnd = CreateDialogParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), hParent,
                                 &CTPageDlgBase::DialogProc, reinterpret_cast<LPARAM>(this));
  return hwnd != nullptr;
}

void CTPageDlgBase::DestroyWindow() {
  // The window may already be gone, hence IsWindow. m_hWnd is cleared only afterwards, because
  // DialogProc compares it with the handle and would otherwise drop WM_DESTROY.
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
}

void CTPageDlgBase::EndDialog(INT_PTR nResult) { ::EndDialog(m_hWnd, nResult); }

BOOL CTPageDlgBase::SaveSnapshot(const std::filesystem::path& file) const {
  return m_hWnd != nullptr && SaveWindowToPng(m_hWnd, file);
}

CTPageDlgBase* CTPageDlgBase::FromHandlePermanent(HWND hwnd) {
  // Only a dialog window has the slots below; its procedure tells whose it is.
  if (platform::WindowClassName(hwnd) != WC_DIALOGW) return nullptr;
  if (GetWindowLongPtrW(hwnd, DWLP_DLGPROC) !=
      reinterpret_cast<LONG_PTR>(&CTPageDlgBase::DialogProc)) {
    return nullptr;
  }
  auto* self = reinterpret_cast<CTPageDlgBase*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  // The slot is null before WM_INITDIALOG, and the handle check rejects an object that no longer
  // claims this window.
  return self != nullptr && self->m_hWnd == hwnd ? self : nullptr;
}

BOOL CTPageDlgBase::PreTranslateMessage(MSG*) { return FALSE; }

HWND CTPageDlgBase::GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }

// Goes through screen coordinates: a child at (110, 70) on the screen, with the client area
// starting at (100, 50), gives (10, 20).
RECT CTPageDlgBase::GetChildRect(HWND hChild) const {
  RECT r{};
  ::GetWindowRect(hChild, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ::ScreenToClient(m_hWnd, &corners[0]);
  ::ScreenToClient(m_hWnd, &corners[1]);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

CString CTPageDlgBase::GetDlgItemText(int id) const {
  return platform::ui::DlgItemText(m_hWnd, id);
}

void CTPageDlgBase::SetDlgItemText(int id, const CString& text) {
  ::SetDlgItemTextW(m_hWnd, id, text.GetString());
}

BOOL CTPageDlgBase::UpdateData(BOOL bSaveAndValidate) {
  DoDataExchange(bSaveAndValidate);
  return TRUE;
}

// TRUE lets the system set the first focus; an override that sets it itself answers FALSE. An
// override that skips this version must call UpdateData(FALSE) itself to fill the controls.
BOOL CTPageDlgBase::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

BOOL CTPageDlgBase::OnCommand(int nID, int) {
  if (nID == IDOK) {
    OnOK();
    return TRUE;
  }
  if (nID == IDCANCEL) {
    OnCancel();
    return TRUE;
  }
  return FALSE;
}

BOOL CTPageDlgBase::OnNotify(NMHDR*, LRESULT*) { return FALSE; }

void CTPageDlgBase::OnPaint(CDC* pDC) {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  pDC->FillSolidRect(&client, m_clrBackground);
}

HBRUSH CTPageDlgBase::OnCtlColor(CDC* pDC, HWND, UINT) {
  pDC->SetTextColor(m_clrText);
  pDC->SetBkColor(m_clrBackground);
  pDC->SetBkMode(TRANSPARENT);
  // The brush stays owned by this object; whoever receives it must not delete it.
  return m_brBackground.m_hObject;
}

BOOL CTPageDlgBase::OnDrawItem(int, DRAWITEMSTRUCT*) { return FALSE; }
void CTPageDlgBase::OnSize(int, int) {}

void CTPageDlgBase::OnOK() {
  // The data is fetched before EndDialog, while the controls still exist.
  UpdateData(TRUE);
  EndDialog(IDOK);
}

void CTPageDlgBase::OnCancel() { EndDialog(IDCANCEL); }

BOOL CTPageDlgBase::OnMessage(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

INT_PTR CTPageDlgBase::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    auto* self = reinterpret_cast<CTPageDlgBase*>(lParam);
    // Both the slot and m_hWnd must be set before OnInitDialog, whose work on the controls goes
    // through m_hWnd.
    self->m_hWnd = hwnd;
    return self->OnInitDialog();
  }
  auto* self = reinterpret_cast<CTPageDlgBase*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  // Some messages, such as WM_SETFONT, come before WM_INITDIALOG; with no object stored yet they
  // get the default handling.
  if (self == nullptr || self->m_hWnd != hwnd) return FALSE;
  return self->Dispatch(message, wParam, lParam);
}

namespace {

// The control a message to the parent is about, for reflection.
HWND ReflectedControl(UINT message, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM:
      return reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem;
    case WM_DELETEITEM:
      return reinterpret_cast<DELETEITEMSTRUCT*>(lParam)->hwndItem;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      // Colour messages carry the control's handle directly in lParam, not a pointer to a
      // structure. WM_CTLCOLORDLG is left out because its handle is the dialog itself.
      return reinterpret_cast<HWND>(lParam);
    default:
      return nullptr;
  }
}

}  // namespace

INT_PTR CTPageDlgBase::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  // A wrapper that declines the message leaves it to the switch below, so OnCtlColor and
  // OnDrawItem also serve controls without a wrapper.
  if (HWND control = ReflectedControl(message, lParam)) {
    if (CWnd* wrapper = CWnd::FromHandlePermanent(control)) {
      LRESULT result = 0;
      if (wrapper->OnChildNotify(message, wParam, lParam, &result)) {
        // Control colours answer with the brush itself, the others through DWLP_MSGRESULT.
        if (message != WM_DRAWITEM && message != WM_DELETEITEM) return static_cast<INT_PTR>(result);
        SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
        return TRUE;
      }
    }
  }
  switch (message) {
    case WM_COMMAND:
      return OnCommand(LOWORD(wParam), HIWORD(wParam));
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (!OnNotify(reinterpret_cast<NMHDR*>(lParam), &result)) return FALSE;
      // A dialog procedure's return value only says whether the message was handled; the actual
      // result travels in DWLP_MSGRESULT.
      SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
      return TRUE;
    }
    case WM_ERASEBKGND:
      if (m_bEraseBackground) {
        CDC dc;
        dc.Attach(reinterpret_cast<HDC>(wParam));
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        dc.FillSolidRect(&client, m_clrBackground);
      }
      // TRUE is given even when nothing was filled, which keeps the system from erasing the
      // background itself.
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      CDC dc;
      // BeginPaint and EndPaint enclose OnPaint, so an override draws on the given dc and does not
      // call them again.
      dc.Attach(BeginPaint(m_hWnd, &ps));
      OnPaint(&dc);
      EndPaint(m_hWnd, &ps);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORDLG: {
      CDC dc;
      dc.Attach(reinterpret_cast<HDC>(wParam));
      // The subtraction turns the message into a CTLCOLOR_ number: WM_CTLCOLOREDIT gives 1 and
      // WM_CTLCOLORSTATIC gives 6.
      return reinterpret_cast<INT_PTR>(
          OnCtlColor(&dc, reinterpret_cast<HWND>(lParam), message - WM_CTLCOLORMSGBOX));
    }
    case WM_DRAWITEM:
      return OnDrawItem(static_cast<int>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    case WM_SIZE:
      OnSize(LOWORD(lParam), HIWORD(lParam));
      return TRUE;
    case WM_DESTROY:
      OnDestroy();
      return TRUE;
    default: {
      LRESULT result = 0;
      if (!OnMessage(message, wParam, lParam, &result)) return FALSE;
      SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
      return TRUE;
    }
  }
}

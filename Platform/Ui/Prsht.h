// Stands in for property sheets (prsht.h): tabbed sheets and wizards (Wizard97 too) made of
// pages from the templates of a resource library. Pages are created when first shown (a page
// never shown gets no window and no notification); leaving a page asks it (PSN_KILLACTIVE), OK
// and Apply Now send PSN_APPLY to every created page (PSNRET_INVALID shows that page and keeps
// the sheet open), Cancel asks the shown page (PSN_QUERYCANCEL) and then sends PSN_RESET. A
// wizard's Next and Back ask the page (PSN_WIZNEXT / PSN_WIZBACK: -1 stays, 0 moves on, else a
// page's template id), then leave it and show the next one; Finish asks PSN_WIZFINISH. The
// sheet's buttons carry the ids below; a script clicks them and picks pages (UiScript.h).
// Modal sheets only (PSH_MODELESS is refused), no help, no tab control window, no icons; the
// header and watermark bitmaps are taken and kept but not shown.
#pragma once

#include "Platform/Ui/Dialogs.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/WinUser.h"

struct PropSheetPage;
using HPROPSHEETPAGE = PropSheetPage*;
struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT (*)(HWND, UINT message, PROPSHEETPAGEW* page);
using PFNPROPSHEETCALLBACK = int (*)(HWND, UINT message, LPARAM lParam);

struct PROPSHEETPAGEW {
  DWORD dwSize = sizeof(PROPSHEETPAGEW);
  DWORD dwFlags = 0;
  HINSTANCE hInstance = nullptr;
  union {
    LPCWSTR pszTemplate = nullptr;
    const void* pResource;
  };
  union {
    HICON hIcon = nullptr;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszTitle = nullptr;
  DLGPROC pfnDlgProc = nullptr;
  LPARAM lParam = 0;
  LPFNPSPCALLBACKW pfnCallback = nullptr;
  UINT* pcRefParent = nullptr;
  LPCWSTR pszHeaderTitle = nullptr;
  LPCWSTR pszHeaderSubTitle = nullptr;
  HANDLE hActCtx = nullptr;
};
using LPPROPSHEETPAGEW = PROPSHEETPAGEW*;
using LPCPROPSHEETPAGEW = const PROPSHEETPAGEW*;

struct PROPSHEETHEADERW {
  DWORD dwSize = sizeof(PROPSHEETHEADERW);
  DWORD dwFlags = 0;
  HWND hwndParent = nullptr;
  HINSTANCE hInstance = nullptr;
  union {
    HICON hIcon = nullptr;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszCaption = nullptr;
  UINT nPages = 0;
  union {
    UINT nStartPage = 0;
    LPCWSTR pStartPage;
  };
  union {
    LPCPROPSHEETPAGEW ppsp = nullptr;
    HPROPSHEETPAGE* phpage;
  };
  PFNPROPSHEETCALLBACK pfnCallback = nullptr;
  union {
    HBITMAP hbmWatermark = nullptr;
    LPCWSTR pszbmWatermark;
  };
  void* hplWatermark = nullptr;
  union {
    HBITMAP hbmHeader = nullptr;
    LPCWSTR pszbmHeader;
  };
};
using LPCPROPSHEETHEADERW = const PROPSHEETHEADERW*;

struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam = 0;  // PSN_APPLY: TRUE when OK was pressed
};

constexpr DWORD PSP_DEFAULT = 0x00000000;
constexpr DWORD PSP_DLGINDIRECT = 0x00000001;
constexpr DWORD PSP_USETITLE = 0x00000008;
constexpr DWORD PSP_HASHELP = 0x00000020;
constexpr DWORD PSP_USECALLBACK = 0x00000080;
constexpr DWORD PSP_PREMATURE = 0x00000400;
constexpr DWORD PSP_HIDEHEADER = 0x00000800;
constexpr DWORD PSP_USEHEADERTITLE = 0x00001000;
constexpr DWORD PSP_USEHEADERSUBTITLE = 0x00002000;

constexpr DWORD PSH_DEFAULT = 0x00000000;
constexpr DWORD PSH_PROPTITLE = 0x00000001;
constexpr DWORD PSH_PROPSHEETPAGE = 0x00000008;
constexpr DWORD PSH_WIZARDHASFINISH = 0x00000010;
constexpr DWORD PSH_WIZARD = 0x00000020;
constexpr DWORD PSH_USEPSTARTPAGE = 0x00000040;
constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;
constexpr DWORD PSH_USECALLBACK = 0x00000100;
constexpr DWORD PSH_HASHELP = 0x00000200;
constexpr DWORD PSH_MODELESS = 0x00000400;
constexpr DWORD PSH_WATERMARK = 0x00008000;
constexpr DWORD PSH_USEHBMWATERMARK = 0x00010000;
constexpr DWORD PSH_HEADER = 0x00080000;
constexpr DWORD PSH_USEHBMHEADER = 0x00100000;
constexpr DWORD PSH_WIZARD97 = 0x01000000;
constexpr DWORD PSH_NOCONTEXTHELP = 0x02000000;

constexpr UINT PSPCB_RELEASE = 1;
constexpr UINT PSPCB_CREATE = 2;
constexpr UINT PSCB_INITIALIZED = 1;

constexpr UINT PSN_FIRST = static_cast<UINT>(-200);
constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
constexpr UINT PSN_APPLY = PSN_FIRST - 2;
constexpr UINT PSN_RESET = PSN_FIRST - 3;
constexpr UINT PSN_WIZBACK = PSN_FIRST - 6;
constexpr UINT PSN_WIZNEXT = PSN_FIRST - 7;
constexpr UINT PSN_WIZFINISH = PSN_FIRST - 8;
constexpr UINT PSN_QUERYCANCEL = PSN_FIRST - 9;
constexpr LRESULT PSNRET_NOERROR = 0;
constexpr LRESULT PSNRET_INVALID = 1;
constexpr LRESULT PSNRET_INVALID_NOCHANGEPAGE = 2;

constexpr UINT PSM_SETCURSEL = WM_USER + 101;
constexpr UINT PSM_CHANGED = WM_USER + 104;
constexpr UINT PSM_CANCELTOCLOSE = WM_USER + 107;
constexpr UINT PSM_QUERYSIBLINGS = WM_USER + 108;
constexpr UINT PSM_UNCHANGED = WM_USER + 109;
constexpr UINT PSM_APPLY = WM_USER + 110;
constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112;
constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
constexpr UINT PSM_SETCURSELID = WM_USER + 114;
constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
constexpr UINT PSM_SETTITLEW = WM_USER + 120;
constexpr UINT PSM_SETFINISHTEXTW = WM_USER + 121;
constexpr UINT PSM_HWNDTOINDEX = WM_USER + 129;
constexpr UINT PSM_INDEXTOHWND = WM_USER + 130;
constexpr UINT PSM_IDTOINDEX = WM_USER + 133;
constexpr UINT PSM_INDEXTOID = WM_USER + 134;

constexpr DWORD PSWIZB_BACK = 0x00000001;
constexpr DWORD PSWIZB_NEXT = 0x00000002;
constexpr DWORD PSWIZB_FINISH = 0x00000004;
constexpr DWORD PSWIZB_DISABLEDFINISH = 0x00000008;
constexpr int PSBTN_BACK = 0;
constexpr int PSBTN_NEXT = 1;
constexpr int PSBTN_FINISH = 2;
constexpr int PSBTN_OK = 3;
constexpr int PSBTN_APPLYNOW = 4;
constexpr int PSBTN_CANCEL = 5;

// The sheet's buttons.
constexpr int ID_APPLY_NOW = 0x3021;
constexpr int ID_WIZBACK = 0x3023;
constexpr int ID_WIZNEXT = 0x3024;
constexpr int ID_WIZFINISH = 0x3025;

// 1 after OK or Finish, 0 after Cancel, -1 when the sheet cannot be shown (no pages, a page
// template missing, PSH_MODELESS).
INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header);
HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);

inline void PropSheet_SetWizButtons(HWND sheet, DWORD flags) {
  PostMessageW(sheet, PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(flags));
}
inline BOOL PropSheet_SetCurSel(HWND sheet, HPROPSHEETPAGE page, int index) {
  return static_cast<BOOL>(SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(page)));
}
inline void PropSheet_Changed(HWND sheet, HWND page) {
  SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}
inline void PropSheet_UnChanged(HWND sheet, HWND page) {
  SendMessageW(sheet, PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
}
inline void PropSheet_PressButton(HWND sheet, int button) {
  PostMessageW(sheet, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
}
inline HWND PropSheet_GetCurrentPageHwnd(HWND sheet) {
  return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}
inline int PropSheet_HwndToIndex(HWND sheet, HWND page) {
  return static_cast<int>(SendMessageW(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page), 0));
}
inline HWND PropSheet_IndexToHwnd(HWND sheet, int index) {
  return reinterpret_cast<HWND>(
      SendMessageW(sheet, PSM_INDEXTOHWND, static_cast<WPARAM>(index), 0));
}
inline void PropSheet_CancelToClose(HWND sheet) { PostMessageW(sheet, PSM_CANCELTOCLOSE, 0, 0); }

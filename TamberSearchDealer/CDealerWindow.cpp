/*
 * Loads the window's resources, creates the window and answers its messages, with built-in texts
 * where a resource string is missing. Create must succeed before Run, whose loop ends when
 * WM_DESTROY posts the quit message. The system calls WndProc without an object, so Create stores
 * the object's address in the window and WndProc reads it back from there. The destructor releases
 * whatever was obtained, also after a Create that failed halfway.
 */
#include "TamberSearchDealer/CDealerWindow.h"

#include "Platform/Gdi/WindowPainting.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/WindowLoop.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"

namespace {

constexpr int kTextRoom = 100;  // the title and the class name are read into 100 characters

// LoadStringW returns the number of characters copied, so 0 (no such string) selects the default.
// A resource text is cut to 99 characters plus the terminator, while a default is never cut.
CString ResourceString(HINSTANCE hResources, UINT nID, const char16_t* pszDefault) {
  char16_t szText[kTextRoom] = {};
  if (LoadStringW(hResources, nID, szText, kTextRoom) > 0) return CString(szText);
  return CString(pszDefault);
}

}  // namespace

CDealerWindow::CDealerWindow()
    : m_hResources(LoadLibraryExW(u"TamberSearchDealerRes", nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}

CDealerWindow::~CDealerWindow() {
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  // The class names the icons: it goes before them.
  if (m_bClassRegistered) UnregisterClassW(m_strClass, nullptr);
  if (m_hIcon != nullptr) DestroyIcon(m_hIcon);
  if (m_hIconSmall != nullptr) DestroyIcon(m_hIconSmall);
  if (m_hMenu != nullptr) DestroyMenu(m_hMenu);
  if (m_hResources != nullptr) FreeLibrary(m_hResources);
}

BOOL CDealerWindow::Create(int nCmdShow) {
  const CString strTitle = ResourceString(m_hResources, IDS_APP_TITLE, u"TamberSearchDealer");
  // Id 109 also names the menu and the accelerator table; resource ids are separate for each type.
  m_strClass = ResourceString(m_hResources, IDC_TAMBERSEARCHDEALER, u"TAMBERSEARCHDEALER");
  m_hIcon = LoadIconW(m_hResources, MAKEINTRESOURCEW(IDI_TAMBERSEARCHDEALER));
  m_hIconSmall = LoadIconW(m_hResources, MAKEINTRESOURCEW(IDI_SMALL));
  WNDCLASSEXW wc{};
  wc.lpfnWndProc = WndProc;
  wc.hIcon = m_hIcon;
  wc.hIconSm = m_hIconSmall;
  wc.lpszClassName = m_strClass;
  m_bClassRegistered = RegisterClassExW(&wc) != 0;
  m_hWnd = CreateWindowExW(0, m_strClass, strTitle, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                           CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
  if (m_hWnd == nullptr) return FALSE;
  // Messages sent while CreateWindowExW runs come before this and find a null pointer, so WndProc
  // has to allow for it.
  SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  m_hMenu = LoadMenuW(m_hResources, MAKEINTRESOURCEW(IDC_TAMBERSEARCHDEALER));
  if (m_hMenu != nullptr) SetMenu(m_hWnd, m_hMenu);
  ShowWindow(m_hWnd, nCmdShow);
  UpdateWindow(m_hWnd);
  return TRUE;
}

int CDealerWindow::Run() {
  HACCEL hAccelerators = LoadAcceleratorsW(m_hResources, MAKEINTRESOURCEW(IDC_TAMBERSEARCHDEALER));
  return platform::ui::RunMessageLoop(m_hWnd, hAccelerators);
}

void CDealerWindow::ReportStartFailure() const {
  const CString strText =
      ResourceString(m_hResources, IDS_START_FAILED,
                     u"The web search could not be started: its web server did not start.\n"
                     u"The next search tries again.");
  const CString strCaption =
      ResourceString(m_hResources, IDS_START_FAILED_CAPTION, u"Tamber Search for Archive");
  MessageBoxW(nullptr, strText, strCaption, MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
}

LRESULT CDealerWindow::WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CDealerWindow*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      // The low word holds the command id whether it came from the menu or from an accelerator
      // key.
      if (LOWORD(wParam) == IDM_ABOUT && self != nullptr) {
        DialogBoxParamW(self->m_hResources, MAKEINTRESOURCEW(IDD_ABOUTBOX), hWnd, AboutProc, 0);
        return 0;
      }
      if (LOWORD(wParam) == IDM_EXIT) {
        DestroyWindow(hWnd);
        return 0;
      }
      return DefWindowProcW(hWnd, message, wParam, lParam);
    case WM_DESTROY:
      // The handle is dead from here on; clearing it keeps the destructor from using it again.
      if (self != nullptr) self->m_hWnd = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hWnd, message, wParam, lParam);
  }
}

INT_PTR CDealerWindow::AboutProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
  // TRUE lets the system give the focus to the dialog's first control.
  if (message == WM_INITDIALOG) return TRUE;
  // The Esc key arrives as IDCANCEL too.
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(hDlg, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

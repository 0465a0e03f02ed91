/*
 * Runs the tray program's hidden frame window: it owns the tray icon and turns menu commands and
 * messages from other instances into modes. Commands go straight to RunMode; a mode arriving by
 * WM_COPYDATA is stored in the application object and dispatched by a posted message, except
 * shutdown, which is carried out at once. Create must succeed before any of this works, and the
 * end of a running frame ends the message loop.
 */
#include "TamberSearchforArchive/CMainFrame.h"

#include <chrono>
#include <thread>

#include "Platform/AFX/ResourceImages.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/NamedMutex.h"
#include "Platform/Win32/Windows.h"
#include "TamberSearchforArchive/CTamberSearchforArchiveApp.h"
#include "TamberSearchforArchive/CTamberServer.h"
#include "TamberSearchforArchive/TrayNames.h"

namespace {

constexpr const char16_t* kFrameClassName = u"TamberSearchforArchiveFrame";
constexpr DWORD kIconRetryMs = 500;

}  // namespace

// The wait between icon attempts goes through m_sleep, so it can be replaced without touching
// OnCreate.
CMainFrame::CMainFrame(CTamberSearchforArchiveApp& app)
    : m_app(app),
      m_sleep([](DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }) {}

CMainFrame::~CMainFrame() {
  // The tray entry goes before the icon handle it shows is destroyed.
  m_trayIcon.RemoveIcon();
  if (m_hIcon != nullptr) DestroyIcon(m_hIcon);
  // The object going (at the program's end, after its loop) is no request to end a loop.
  m_bRunning = false;
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  if (m_hCopyDataMutex != nullptr) CloseHandle(m_hCopyDataMutex);
}

BOOL CMainFrame::Create() {
  WNDCLASSEXW wc{};
  wc.lpfnWndProc = FrameWndProc;
  wc.lpszClassName = kFrameClassName;
  RegisterClassExW(&wc);
  // Passing this as the creation parameter lets FrameWndProc find the object; WM_CREATE is handled
  // before this call returns.
  m_hWnd =
      CreateWindowExW(0, kFrameClassName, kFrameWindowName, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                      CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, this);
  // Null when OnCreate returned -1, so a frame without a tray icon never counts as running.
  m_bRunning = m_hWnd != nullptr;
  return m_bRunning ? TRUE : FALSE;
}

LRESULT CMainFrame::FrameWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    // Stored at WM_NCCREATE so that later messages, WM_CREATE among them, reach the object;
    // messages before it get default handling.
    SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return TRUE;
  }
  auto* frame = reinterpret_cast<CMainFrame*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  if (frame == nullptr) return DefWindowProcW(hWnd, message, wParam, lParam);
  switch (message) {
    case WM_CREATE:
      // Set here because CreateWindowExW has not returned yet and OnCreate needs the handle for
      // the tray icon.
      frame->m_hWnd = hWnd;
      return frame->OnCreate();
    case WM_TRAY_NOTIFY:
      return frame->OnTrayNotify(wParam, lParam);
    case WM_DISPATCH_MODE:
      return frame->OnDispatchMode();
    case WM_COPYDATA:
      return frame->OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_COMMAND:
      frame->OnCommand(LOWORD(wParam));
      return 0;
    case WM_DESTROY:
      frame->m_trayIcon.RemoveIcon();
      // Cleared so that the destructor does not destroy the window a second time.
      frame->m_hWnd = nullptr;
      // Only a running frame's end ends the message loop: a window whose creation failed leaves
      // no quit message in the thread's queue for whatever loop runs there next.
      if (frame->m_bRunning) PostQuitMessage(0);
      frame->m_bRunning = false;
      return 0;
    default:
      return DefWindowProcW(hWnd, message, wParam, lParam);
  }
}

int CMainFrame::OnCreate() {
  LOGGER::CBWFuncLog log(u"CMainFrame::OnCreate");
  // Icon 130 at the small-icon size (the picture is made at that size).
  if (m_hIcon == nullptr) m_hIcon = AfxLoadResourceImage(IDI_TRAY_ICON);
  // Two attempts with one wait of 500 ms between them; the first success returns 0, and only after
  // both fail is the error logged.
  for (int nTry = 0; nTry < 2; ++nTry) {
    if (nTry > 0) m_sleep(kIconRetryMs);
    // The context menu: the first pop-up of menu 32001 of the program's resources.
    if (m_trayIcon.Create(m_hWnd, IDR_TRAY_MENU, u"Tamber Search for Archive", m_hIcon,
                          WM_TRAY_NOTIFY, IDR_TRAY_MENU, m_app.m_hResources)) {
      m_trayIcon.SetDefaultMenuItem(ID_TRAY_SEARCH);
      return 0;
    }
  }
  BWLOG_CONDITION(log, u"Failed to create tray icon", LOGGER::SEVERITY_FAILURE);
  if (m_app.m_bShowMessages)
    MessageBoxW(nullptr, u"Failed to create tray icon", nullptr, MB_ICONSTOP);
  // -1 from WM_CREATE makes Windows destroy the window and CreateWindowExW return null.
  return -1;
}

LRESULT CMainFrame::OnTrayNotify(WPARAM wParam, LPARAM lParam) {
  return m_trayIcon.OnTrayNotification(wParam, lParam);
}

LRESULT CMainFrame::OnDispatchMode() {
  LOGGER::CBWFuncLog log(u"CMainFrame::OnDispatchMode");
  RunMode(m_app.m_nMode);
  return 1;
}

void CMainFrame::RunMode(int nMode) {
  // The server object lives for this one call and works with the application's event handles.
  CTamberServer server(m_app.m_hStartEvent, m_app.m_hExitEvent);
  switch (nMode) {
    case MODE_STARTUP:
    case MODE_STARTSERVER:
      server.StartServer();
      break;
    case MODE_SEARCH:
      server.StartNewSearch(FALSE);
      break;
    case MODE_TIMELINE:
      server.StartNewSearch(TRUE);
      break;
    case MODE_STOPSERVER:
      server.StopServer();
      break;
    case MODE_SHUTDOWN:
      // A first instance started to shut the program down must not stay; "E&xit" comes here too.
      m_app.Shutdown();
      break;
    default:
      break;
  }
}

BOOL CMainFrame::OnCopyData(const COPYDATASTRUCT* pCopyData) {
  LOGGER::CBWFuncLog log(u"CMainFrame::OnCopyData");
  if (pCopyData == nullptr) return FALSE;
  // Created at the first request and kept until the destructor closes it.
  if (m_hCopyDataMutex == nullptr)
    m_hCopyDataMutex = CreateMutexW(nullptr, FALSE, kTrayCopyDataMutexName);
  bool bLocked = m_hCopyDataMutex != nullptr &&
                 WaitForSingleObject(m_hCopyDataMutex, INFINITE) == WAIT_OBJECT_0;
  // Only dwData is used, as the mode number; the data block itself is not read.
  int nMode = static_cast<int>(pCopyData->dwData);
  log.LogFormat(u"Mode = %d", nMode);
  if (nMode == MODE_SHUTDOWN) {
    m_app.Shutdown();
  } else {
    m_app.m_nMode = nMode;
    // Posted, not called: WM_COPYDATA is sent synchronously, so the sending instance would
    // otherwise wait until the mode had run.
    PostMessageW(m_hWnd, WM_DISPATCH_MODE, 0, 0);
  }
  // Released only if the wait succeeded; without the lock the request is still handled.
  if (bLocked) ReleaseMutex(m_hCopyDataMutex);
  return TRUE;
}

void CMainFrame::OnCommand(UINT nID) {
  switch (nID) {
    case ID_TRAY_SEARCH:
      RunMode(MODE_SEARCH);
      break;
    case ID_TRAY_TIMELINE:
      RunMode(MODE_TIMELINE);
      break;
    case ID_TRAY_EXIT:
      RunMode(MODE_SHUTDOWN);
      break;
    case ID_APP_ABOUT:
      m_app.OnAppAbout();
      break;
    default:
      break;
  }
}

/*
 * Decides on each start whether this process becomes the resident tray program or just hands its
 * verb over. InitInstance counts the process in a shared section, starts the log, writes
 * config.xml and turns the command line into a mode. A count above one sends that mode to the
 * first instance and ends; otherwise the frame, listener, registry data, theme and events are
 * built in that order, and the mode is posted for the message loop. ExitInstance undoes whatever
 * part of this was reached, so it has to cope with a start that stopped at any return.
 */
#include "TamberSearchforArchive/CTamberSearchforArchiveApp.h"

#include "Common/Theme/CGlobalColors.h"
#include "Common/Utility/CUtility.h"
#include "Platform/AFX/AfxModuleState.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Win32/KnownFolders.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/NamedMutex.h"
#include "Platform/Win32/Windows.h"
#include "TamberSearchforArchive/CAboutDlg.h"
#include "TamberSearchforArchive/CMainFrame.h"
#include "TamberSearchforArchive/CTamberServer.h"
#include "TamberSearchforArchive/CTrayAppData.h"
#include "TamberSearchforArchive/ExchangeFiles.h"
#include "TamberSearchforArchive/TrayNames.h"

namespace {

// The program's string table.
constexpr const char16_t* kAppTitle = u"Tamber Search for Archive";  // 57344
constexpr const char16_t* kMissingConfig =                           // 57345
    u"Error missing tconfig.xml file\nRe-installing the Application may fix the problem";

// 528 bytes: the instance counter, the first instance's window, and room that carries nothing.
constexpr std::size_t kSectionWords = 528 / 4;
constexpr std::size_t kCounterWord = 0;
// Zero in this word means that no window takes requests yet, or no longer.
constexpr std::size_t kWindowWord = 1;

struct Verb {
  const char16_t* pszText;
  int nMode;
};
// ParseCommandLine compares the whole command line with each text, so no verb can carry arguments.
constexpr Verb kVerbs[] = {{u"-startup", MODE_STARTUP},       {u"-search", MODE_SEARCH},
                           {u"-timeline", MODE_TIMELINE},     {u"-shutdown", MODE_SHUTDOWN},
                           {u"-stopserver", MODE_STOPSERVER}, {u"-startserver", MODE_STARTSERVER}};

}  // namespace

CTamberSearchforArchiveApp::CTamberSearchforArchiveApp()
    : CWinApp(kAppTitle), m_GlobalData(CMRegistryData::Keys{kTrayInstallKey, kTrayUserKey}) {}

// Defined here because the header only forward-declares CMainFrame, and unique_ptr needs the
// complete type to delete it.
CTamberSearchforArchiveApp::~CTamberSearchforArchiveApp() = default;

// Has to run before the first CBWFuncLog of InitInstance, and names the file before logging
// starts.
void CTamberSearchforArchiveApp::StartLogFile() {
  CString strLogFolder = CUtility::GetSpecialFolderPath(CSIDL_APPDATA) +
                         u"\\Brindlewick\\Tamber Archive for Outlook 2\\Logs";
  CUtility::CreateDir(strLogFolder);
  LOGGER::CBWLog::Instance().SetFileName(strLogFolder + u"\\TamberSearch.log");
  LOGGER::CBWLog::Instance().StartLogging();
}

// Matches without regard to case: "-TIMELINE" gives 2, an empty line gives 1, and "-search x"
// matches no verb and gives -1, which lies below every mode.
int CTamberSearchforArchiveApp::ParseCommandLine() {
  LOGGER::CBWFuncLog log(u"CTamberSearchforArchiveApp::ParseCommandLine");
  if (m_strCommandLine.IsEmpty()) return MODE_SEARCH;
  log.LogFormat(u"Cmd :%s", m_strCommandLine.GetString());
  for (const Verb& verb : kVerbs) {
    if (m_strCommandLine.CompareNoCase(verb.pszText) == 0) return verb.nMode;
  }
  return -1;
}

BOOL CTamberSearchforArchiveApp::InitInstance() {
  m_pSection = std::make_unique<platform::SharedSection>(kInstanceSectionName, kSectionWords);
  int nInstances = 1;
  if (m_pSection->IsOpen()) {
    // The incremented value is this process's place: 1 makes it the first instance, 2 or more a
    // later one. With no section the count stays 1 and the process acts as a first instance.
    nInstances = ++m_pSection->Word(kCounterWord);
    m_bCounted = true;
  }
  StartLogFile();
  LOGGER::CBWFuncLog log(u"CTamberSearchforArchiveApp::InitInstance");
  // Mapped as data, for its resources alone. A missing library is logged and the start goes on.
  m_hResources = LoadLibraryExW(u"TamberSearchforArchiveRes", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (m_hResources != nullptr) {
    AfxSetResourceHandle(m_hResources);
  } else {
    BWLOG_CONDITION(log, u"own resources missing", LOGGER::SEVERITY_FAILURE);
  }
  if (!m_bCounted) BWLOG_CONDITION(log, u"instance section not open", LOGGER::SEVERITY_FAILURE);

  m_strModulePath = CTrayAppData::GetInstallFolder();
  // Written before the verb is checked, so later instances and starts with an invalid verb refresh
  // config.xml too.
  WriteConfigFile(m_strModulePath);

  int nMode = ParseCommandLine();
  if (nMode < 0) {
    BWLOG_CONDITION(log, u"Invalid parameter passed", LOGGER::SEVERITY_FAILURE);
    return FALSE;
  }
  // Stored before the forwarding below, which sends m_nMode.
  m_nMode = nMode;
  if (nMode == MODE_STARTUP) m_bShowMessages = FALSE;

  if (nInstances > 1) {
    // The process ends whether or not the request was taken; the outcome is only logged.
    ForwardToFirstInstance();
    return FALSE;
  }

  m_hInstanceMutex = CreateMutexW(nullptr, TRUE, kTrayInstanceMutexName);
  m_pMainFrame = std::make_unique<CMainFrame>(*this);
  if (!m_pMainFrame->Create()) return FALSE;
  HWND hFrame = m_pMainFrame->GetSafeHwnd();
  ShowWindow(hFrame, SW_HIDE);
  // The word only tells later instances that a window takes their requests; they reach it
  // through the channel of the same name.
  m_pCopyDataListener = std::make_unique<platform::CopyDataListener>(kInstanceSectionName, hFrame);
  if (m_pSection->IsOpen() && m_pCopyDataListener->IsListening()) {
    // The handle is cut to 32 bits, and the set low bit keeps the word from being zero:
    // 0x500000000 would be cut to 0, but is stored as 1. The value is therefore a flag and not a
    // handle to call.
    m_pSection->Word(kWindowWord) =
        static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(hFrame) | 1u);
  }

  m_GlobalData.m_RegistryData.FirstTimeInit();
  m_GlobalData.m_RegistryData.Load();
  // Set before the configuration check, so ExitInstance saves the registry data even when that
  // check ends the program.
  m_bRegistryLoaded = true;
  if (m_GlobalData.LoadAppConfigFile() != 1) {
    if (m_bShowMessages) MessageBoxW(nullptr, kMissingConfig, kAppTitle, MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  LoadTheme();

  CreateEvents();
  // Posted rather than called: the message waits in the queue until the loop runs, by which time
  // the theme is loaded and CreateEvents has run.
  PostMessageW(hFrame, WM_DISPATCH_MODE, 0, 0);
  return TRUE;
}

BOOL CTamberSearchforArchiveApp::ForwardToFirstInstance() {
  LOGGER::CBWFuncLog log(u"CTamberSearchforArchiveApp::ForwardToFirstInstance");
  if (!m_pSection->IsOpen() || m_pSection->Word(kWindowWord).load() == 0) {
    BWLOG_CONDITION(log, u"no first instance window", LOGGER::SEVERITY_RECOVERABLE);
    return FALSE;
  }
  LRESULT lResult = 0;
  // The mode travels as the number of the request with no data behind it, so "-timeline" arrives
  // as a bare 2. The wait ends after 10,000 ms at the latest.
  if (!platform::SendCopyData(kInstanceSectionName, static_cast<ULONG_PTR>(m_nMode), {},
                              kForwardTimeoutMs, &lResult)) {
    BWLOG_CONDITION(log, u"first instance did not take the request", LOGGER::SEVERITY_FAILURE);
    return FALSE;
  }
  return TRUE;
}

void CTamberSearchforArchiveApp::LoadTheme() {
  CGlobalColors& colors = GetGlobalColors();
  colors.Initialize();
  colors.LoadThemeFile(m_GlobalData);
  static constexpr CGlobalColors::Image kHeaders[] = {CGlobalColors::AboutHeader,
                                                      CGlobalColors::ThankHeader};
  colors.LoadImages(kHeaders);
}

// Both events are auto-reset and start unsignalled: a signal stays until one wait takes it. A
// failed creation leaves a null handle, which CTamberServer checks before signalling.
void CTamberSearchforArchiveApp::CreateEvents() {
  LOGGER::CBWFuncLog log(u"CTamberSearchforArchiveApp::CreateEvents");
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);
  SECURITY_ATTRIBUTES attributes;
  attributes.lpSecurityDescriptor = &descriptor;
  attributes.bInheritHandle = TRUE;
  m_hExitEvent = CreateEventW(&attributes, FALSE, FALSE, kExitEventName);
  if (m_hExitEvent == nullptr) {
    BWLOG_CONDITION(log, u"CreateEvent(m_hExitEvent) WINAPI failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"GetLastError() = %d", static_cast<int>(GetLastError()));
  }
  m_hStartEvent = CreateEventW(&attributes, FALSE, FALSE, kStartEventName);
  if (m_hStartEvent == nullptr) {
    BWLOG_CONDITION(log, u"CreateEvent(m_hStartEvent) WINAPI failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"GetLastError() = %d", static_cast<int>(GetLastError()));
  }
}

// The launcher is told to stop while the exit event is still open; ExitInstance closes it later.
// Destroying the window comes last because that ends the message loop.
void CTamberSearchforArchiveApp::Shutdown() {
  LOGGER::CBWFuncLog log(u"CTamberSearchforArchiveApp::Shutdown");
  CTamberServer(m_hStartEvent, m_hExitEvent).StopServer();
  // Without a temporary folder the path would be relative to wherever the program runs: leave
  // it alone rather than empty a folder nobody meant.
  CString strTempFolder = CUtility::GetTempFolder();
  if (strTempFolder.IsEmpty()) {
    BWLOG_CONDITION(log, u"no temporary folder: TempBW_MSG left alone",
                    LOGGER::SEVERITY_RECOVERABLE);
  } else {
    CUtility::DeleteFolderContents(nullptr, strTempFolder + u"TempBW_MSG\\");
  }
  if (m_pMainFrame && m_pMainFrame->GetSafeHwnd() != nullptr) {
    DestroyWindow(m_pMainFrame->GetSafeHwnd());
  }
}

void CTamberSearchforArchiveApp::OnAppAbout() {
  if (m_pAboutDlg != nullptr) {
    SetForegroundWindow(m_pAboutDlg->GetSafeHwnd());
    return;
  }
  CAboutDlg about(m_GlobalData);
  // DoModal keeps dispatching messages, so a second request can arrive while the box is open and
  // finds it through this pointer. It must be null again before the local dialog goes out of
  // scope.
  m_pAboutDlg = &about;
  about.DoModal();
  m_pAboutDlg = nullptr;
}

int CTamberSearchforArchiveApp::ExitInstance() {
  // The window goes first: a later instance's request that arrives now is answered at once
  // instead of waiting on a loop that no longer runs.
  m_pMainFrame.reset();
  m_pCopyDataListener.reset();
  // Only the first instance gets as far as creating the mutex, so a later one leaves the window
  // word as it is.
  if (m_hInstanceMutex != nullptr) {
    if (m_pSection && m_pSection->IsOpen()) m_pSection->Word(kWindowWord) = 0;
    CloseHandle(m_hInstanceMutex);
    m_hInstanceMutex = nullptr;
  }
  if (m_bRegistryLoaded) m_GlobalData.m_RegistryData.Save();
  m_bRegistryLoaded = false;
  if (m_hResources != nullptr) FreeLibrary(m_hResources);
  m_hResources = nullptr;
  if (m_hExitEvent != nullptr) CloseHandle(m_hExitEvent);
  if (m_hStartEvent != nullptr) CloseHandle(m_hStartEvent);
  m_hExitEvent = m_hStartEvent = nullptr;
  LOGGER::CBWLog::Instance().StopLogging();
  // The count drops once per counted process, and before the section that holds it is released.
  if (m_bCounted) --m_pSection->Word(kCounterWord);
  m_bCounted = false;
  m_pSection.reset();
  return CWinApp::ExitInstance();
}

// CTamberSearchUtilityApp: start-up, single instance and the end of the desktop search program.
#include "TamberSearchUtility/App/CTamberSearchUtilityApp.h"

#include <filesystem>
#include <vector>

#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/KnownFolders.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/ModuleFiles.h"
#include "Platform/Win32/PrivateFiles.h"
#include "Platform/Win32/Registry.h"
#include "Platform/Win32/UserNames.h"
#include "TamberSearchUtility/App/AppStrings.h"
#include "TamberSearchUtility/App/IProgramInstances.h"
#include "TamberSearchUtility/Archive1/CSQL.h"

namespace {

// Starts with a separator because it is appended straight to the application-data path. The log
// folder and the options folder both lie below it.
constexpr const char16_t* kUserFolder = u"\\Brindlewick\\TamberArchive_Outlook";

// Returns an empty string when the key is missing, the value is not of type REG_SZ or a read
// fails. FindInstallFolder then falls back to the folder of the running program.
CString ReadInstallPath() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, CMRegistryData::kInstallKey, 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return CString();
  }
  CString path;
  DWORD type = 0;
  DWORD size = 0;
  // Without a buffer the call reports just the type and the size in bytes, which sizes the buffer
  // for the second call.
  if (RegQueryValueExW(key, u"Path", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    // The extra zero unit ends the text even when the stored value has no terminator: 20 bytes
    // give 20 / 2 + 1 = 11 units.
    std::vector<char16_t> buffer(size / sizeof(char16_t) + 1, u'\0');
    if (RegQueryValueExW(key, u"Path", nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()),
                         &size) == ERROR_SUCCESS) {
      path = buffer.data();
    }
  }
  RegCloseKey(key);
  return path;
}

}  // namespace

CTamberSearchUtilityApp::CTamberSearchUtilityApp(IProgramInstances& instances,
                                                 const CString& strCommandLine)
    : CWinApp(u"TamberSearchUtility"), m_instances(instances), m_strCommandLine(strCommandLine) {}

CTamberSearchUtilityApp::~CTamberSearchUtilityApp() = default;

void CTamberSearchUtilityApp::ShowMessage(const char16_t* text) const {
  MessageBoxW(nullptr, text, kTextAppTitle, MB_OK);
}

// The steps build on each other, and a failed one ends start-up with its own m_outcome.
// m_bCounted, m_bRegistryLoaded and m_bHoldsMutex record what was acquired so far, so ExitInstance
// can follow whichever return was taken.
BOOL CTamberSearchUtilityApp::InitInstance() {
  CWinApp::InitInstance();
  const LONG count = m_instances.Enter();
  m_bCounted = true;
  // A later start hands over to the first instance's window, unless that window is gone (its
  // process ended without clearing it): then this start becomes a full instance.
  if (count > 1 && m_instances.HasFirstWindow() && m_instances.HandOver(m_strCommandLine)) {
    // Apart from the count nothing has been acquired yet, so a start that hands over neither opens
    // the log nor saves registry data at its end.
    m_outcome = Outcome::HandedOver;
    return FALSE;
  }
  if (!StartLog()) return FALSE;
  LOGGER::CBWFuncLog log(u"CTamberSearchUtilityApp::InitInstance");
  if (!FindInstallFolder()) {
    m_outcome = Outcome::NoModule;
    return FALSE;
  }
  m_GlobalData.m_RegistryData.FirstTimeInit();
  m_GlobalData.m_RegistryData.Load();
  // Set after Load because ExitInstance saves under this flag: a start that ended earlier must not
  // write back data it has not read.
  m_bRegistryLoaded = true;
  if (m_GlobalData.LoadAppConfigFile() != 1) {
    ShowMessage(kTextMissingConfigFile);
    m_outcome = Outcome::NoConfig;
    return FALSE;
  }
  // A failure does not stop start-up. The flag then keeps ExitInstance from releasing a mutex that
  // is not held.
  m_bHoldsMutex = m_instances.HoldProductMutex(m_GlobalData.m_strProductMutex) == TRUE;
  if (!LoadResources()) {
    BWLOG_CONDITION(log, u"AfxLoadLibrary failed", LOGGER::SEVERITY_FAILURE);
    ShowMessage(kTextMissingResourceFile);
    log.LogReturnText(u"FALSE");
    m_outcome = Outcome::NoResources;
    return FALSE;
  }
  m_GlobalData.m_nStartPage = 0;
  LoadOptions();
  if (m_Options.IsUsingAccessPassword()) {
    BWLOG_CONDITION(log, u"if( m_Options.IsUsingAccessPassword( ) )", LOGGER::SEVERITY_TRACE);
    const INT_PTR nRet = QueryAccessPassword(m_Options.GetAccessPassword());
    // Anything but IDOK refuses, so a cancelled dialog and one that could not be shown (-1 from
    // DoModal) end the same way.
    if (nRet != IDOK) {
      BWLOG_CONDITION(log, u"if( nRet != IDOK )", LOGGER::SEVERITY_TRACE);
      log.LogFormat(u"nRet = %d", static_cast<int>(nRet));
      m_outcome = Outcome::AccessRefused;
      return FALSE;
    }
  }
  ReadUserName();
  MakeTempFolder();
  // A negative page falls back to the first one: -1 opens page 0. The call returns when the main
  // dialog has closed, so the clean-up below runs after it.
  RunMainDialog(m_GlobalData.m_nStartPage < 0 ? 0 : m_GlobalData.m_nStartPage);
  // The messages this instance opened go with its window; another running instance's stay.
  if (m_instances.OtherInstances() == 0) EmptyTempFolder();
  m_outcome = Outcome::Ran;
  return FALSE;
}

bool CTamberSearchUtilityApp::StartLog() {
  CString logs = CUtility::GetSpecialFolderPath(CSIDL_APPDATA) + kUserFolder + u"\\Logs";
  archive1::CSQL::CreateDir(logs);
  LOGGER::CBWLog::Instance().SetFileName(logs + u"\\TamberSearchUtility.log");
  LOGGER::CBWLog::Instance().StartLogging();
  return true;
}

bool CTamberSearchUtilityApp::FindInstallFolder() {
  CString path = ReadInstallPath();
  if (path.IsEmpty()) {
    char16_t file[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, file, MAX_PATH);
    if (length == 0) return false;
    path = CString(file, static_cast<int>(length));
    // Either separator may come last, and ReverseFind gives -1 for one that is absent. In
    // "C:\Tamber\bin/app.exe" they are at 9 and 13, so Left(13) keeps "C:\Tamber\bin".
    const int slash = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
    path = slash >= 0 ? path.Left(slash) : CString();
  }
  return !path.IsEmpty();
}

bool CTamberSearchUtilityApp::LoadResources() {
  const CString name = m_GlobalData.GetResourceFile();
  if (name.IsEmpty()) return false;
  // The library stays loaded until ExitInstance, because the windows opened by the hooks take
  // their resources from it.
  m_hResourceLibrary = LoadLibraryW(m_GlobalData.MAKEFILE(name));
  return m_hResourceLibrary != nullptr;
}

void CTamberSearchUtilityApp::LoadOptions() {
  CString data = CUtility::GetSpecialFolderPath(CSIDL_APPDATA) + kUserFolder + u"\\Data";
  archive1::CSQL::CreateDir(data);
  // Added after CreateDir, so the folder is made from a path without a trailing separator and the
  // file names can follow directly.
  data += u"\\";
  m_strUserOptionsPath = data + u"usroptions.vqx";
  m_strCustomOptionsPath = data + u"cusoptions.xml";
  m_Options.LoadUserOptions(m_strUserOptionsPath);
  m_Options.LoadCustomOptions(m_strCustomOptionsPath);
  m_strPath = m_Options.GetArchiveLocation();
}

void CTamberSearchUtilityApp::ReadUserName() {
  LOGGER::CBWFuncLog log(u"CTamberSearchUtilityApp::ReadUserName");
  ULONG size = 0;
  // This call is expected to fail: with no buffer it just stores the needed length in size. A size
  // still 0 afterwards means there is no name to read.
  GetUserNameExW(NameSamCompatible, nullptr, &size);
  std::vector<char16_t> buffer(size + 1, u'\0');
  if (size == 0 || !GetUserNameExW(NameSamCompatible, buffer.data(), &size)) {
    BWLOG_CONDITION(log, u"! GetUserNameEx", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"GetLastError( ) %d", static_cast<int>(GetLastError()));
    // Start-up goes on without a user name, so code that uses m_strUser must cope with an empty
    // one.
    m_strUser.Empty();
    return;
  }
  m_strUser = buffer.data();
}

void CTamberSearchUtilityApp::MakeTempFolder() {
  LOGGER::CBWFuncLog log(u"CTamberSearchUtilityApp::MakeTempFolder");
  const CString base = CUtility::GetTempFolder();
  // Without the private temporary folder the path would be relative to wherever the program
  // runs: no folder, and nothing is emptied.
  if (base.IsEmpty()) {
    BWLOG_CONDITION(log, u"no private temporary folder", LOGGER::SEVERITY_FAILURE);
    return;
  }
  // No separator is added here, so base has to end with one already.
  const CString folder = base + u"TamberSearchUtility";
  const std::filesystem::path path = platform::ToFsPath(folder.GetString());
  std::error_code ec;
  // Emptying follows a link to its target: only a real folder of ours is used.
  if (std::filesystem::is_symlink(path, ec)) std::filesystem::remove(path, ec);
  platform::CreatePrivateFolder(path);
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) {
    BWLOG_CONDITION(log, u"temporary folder not made", LOGGER::SEVERITY_FAILURE);
    return;
  }
  // Decrypted messages go here: readable by the user alone, however the folder was made.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  // Set after the checks above have passed. After a failure it stays empty, which turns
  // EmptyTempFolder into a no-op.
  m_strTempFolder = folder;
  // What a run that crashed left here (decrypted messages) goes now; while another instance
  // runs, the files are its viewers' and stay.
  if (m_instances.OtherInstances() == 0) EmptyTempFolder();
}

void CTamberSearchUtilityApp::EmptyTempFolder() {
  if (!m_strTempFolder.IsEmpty()) CUtility::DeleteFolderContents(nullptr, m_strTempFolder);
}

void CTamberSearchUtilityApp::SetFirstWindow(HWND hWnd) { m_instances.SetFirstWindow(hWnd); }

INT_PTR CTamberSearchUtilityApp::QueryAccessPassword(const CString&) { return IDCANCEL; }

// Without an override start-up still runs to its end and reports Ran, with no window shown.
void CTamberSearchUtilityApp::RunMainDialog(int) {}

// Flags and handle are cleared once used, so a second call releases nothing twice. The count is
// left last: until the registry data is saved, a new start still sees this process as running.
int CTamberSearchUtilityApp::ExitInstance() {
  if (m_bHoldsMutex) m_instances.ReleaseProductMutex();
  m_bHoldsMutex = false;
  if (m_hResourceLibrary) FreeLibrary(m_hResourceLibrary);
  m_hResourceLibrary = nullptr;
  if (m_bRegistryLoaded) m_GlobalData.m_RegistryData.Save();
  m_bRegistryLoaded = false;
  if (m_bCounted) m_instances.Leave();
  m_bCounted = false;
  return m_nExitCode;
}

// The option files at connection and what start-up does when one of them could not be read.
//
// An option file that exists but does not load is never overwritten: it is kept aside under a
// time-stamped name beside it, so that nothing the user had is destroyed by the defaults that
// take its place. Those defaults are not trusted to archive. The archive location of a lost
// "cusoptions.xml" is taken back from the registry value "Location"; when that names an
// existing archive, the user is told once and archiving goes on. The security of a lost
// "usroptions.vqx" is the archive's own: secured, without a passcode, when the archive has a key,
// so that the set-up asks for it. Otherwise, and always for a lost "usroptions.vqx", the user
// is told and nothing is archived from the replacing options until the user has gone through
// the set-up wizard (offered at every start, and by Archive Now and Auto Archive) or confirmed
// the options with OK in the options sheet.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/Options/ArchiveLocationRegistry.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/LastError.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/DialogTexts.h"

namespace {

constexpr UINT IDS_MESSAGE_CAPTION = 284;
constexpr UINT IDS_OPTIONS_LOST_ARCHIVING_HELD = 350;
constexpr UINT IDS_OPTIONS_LOST_LOCATION_RECOVERED = 351;
constexpr char kAsideMark[] = ".unreadable-";

bool FileExists(const CString& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const CString& path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A path as people read it on this platform.
CString ShownPath(CString path) {
  path.Replace(u'\\', u'/');
  return path;
}

// Renames an existing option file to "<name>.unreadable-<UTC time>"; false when there is no
// such file. A file that cannot be renamed is still reported (true): it is lost all the same.
bool KeepAside(LOGGER::CBWFuncLog& log, const CString& path) {
  if (!FileExists(path)) return false;
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
  const CString aside = path + CString::FromUtf8(kAsideMark) + CString::FromUtf8(stamp);
  if (!MoveFileW(path, aside)) {
    BWLOG_CONDITION(log, u"MoveFile( unreadable options file ) failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"GetLastError() = %d", static_cast<int>(GetLastError()));
  } else {
    log.LogFormat(u"The options file %s could not be read; it was kept as %s", path.GetString(),
                  aside.GetString());
  }
  return true;
}

// Every file an option file at |path| was kept aside as, by this start or an earlier one.
std::vector<CString> KeptAsideAs(const CString& path) {
  namespace fs = std::filesystem;
  const fs::path file = platform::ToFsPath(path.str());
  const std::string prefix = file.filename().string() + kAsideMark;
  std::vector<CString> kept;
  std::error_code ec;
  for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with(prefix)) {
      kept.push_back(platform::FromFsPath(it->path()));
    }
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

std::vector<CString> KeptAsideFiles(const CString& userOptions, const CString& customOptions) {
  std::vector<CString> kept = KeptAsideAs(userOptions);
  for (CString& file : KeptAsideAs(customOptions)) kept.push_back(std::move(file));
  return kept;
}

// True when |path| was kept aside by this connection, or, while set-up is not finished
// (|bFirstRun|), by an earlier one.
bool WasKeptAside(const CString& path, const std::vector<CString>& keptNow, BOOL bFirstRun) {
  return std::find(keptNow.begin(), keptNow.end(), path) != keptNow.end() ||
         (bFirstRun && !KeptAsideAs(path).empty());
}

}  // namespace

void CConnect::LoadOptionFiles() {
  LOGGER::CBWFuncLog log(u"CConnect::LoadOptionFiles");
  m_vecOptionFilesKeptAside.clear();
  const BOOL userLoaded = m_Options.LoadUserOptions(m_strUserOptionsPath);
  const BOOL customLoaded = m_Options.LoadCustomOptions(m_strCustomOptionsPath);
  if (!userLoaded || !customLoaded) SetAsFirstRun(TRUE);
  if (!userLoaded && KeepAside(log, m_strUserOptionsPath)) {
    m_vecOptionFilesKeptAside.push_back(m_strUserOptionsPath);
  }
  if (!customLoaded && KeepAside(log, m_strCustomOptionsPath)) {
    m_vecOptionFilesKeptAside.push_back(m_strCustomOptionsPath);
    // Every save of the custom options wrote the location to the registry too. Taken even when
    // the folder is not there now (a drive not mounted): the save below must not replace the
    // one other record of it with the default. Only an existing archive lets archiving go on.
    CString strLocation;
    if (CArchiveLocationRegistry::Read(strLocation) && !strLocation.IsEmpty()) {
      m_Options.SetArchiveLocation(strLocation);
      log.LogFormat(u"Archive location taken from the registry: %s", strLocation.GetString());
    }
  }
  if (!userLoaded && IsArchiveSecured(m_Options.GetArchiveLocation())) {
    // Defaults of "not secured" would put new mail in clear beside the secured messages.
    log.WriteLog(CString(u"The archive is secured: the options say so, without a passcode"));
    m_Options.SetSecure(TRUE);
    m_Options.SetEncryptedPasscode(u"");
  }
  m_Options.SaveCustomOptions(m_strCustomOptionsPath);
}

BOOL CConnect::HoldForUnreadableOptions() {
  // Until set-up is finished, a file kept aside by an earlier start still counts: the options
  // that replaced it are the defaults, whatever was saved from them since.
  const bool bUserLost = WasKeptAside(m_strUserOptionsPath, m_vecOptionFilesKeptAside, m_bFirstRun);
  const bool bCustomLost =
      WasKeptAside(m_strCustomOptionsPath, m_vecOptionFilesKeptAside, m_bFirstRun);
  if (!bUserLost && !bCustomLost) return FALSE;
  LOGGER::CBWFuncLog log(u"CConnect::HoldForUnreadableOptions");
  const CString strLocation = m_Options.GetArchiveLocation();
  const BOOL bHold = bUserLost || !IsFolder(strLocation + u"\\Data") ? TRUE : FALSE;
  if (bHold) {
    // For this connection only: the next start holds again until set-up is finished, and the
    // user's Auto Archive or Archive Now is the answer that lets archiving go on.
    log.WriteLog(CString(u"Automatic archiving held: an options file could not be read"));
    m_bOptionsUnconfirmed = TRUE;
    m_nArchivingMode = 0;
    PostStartupState(FALSE);
  }
  if (bHold || !m_vecOptionFilesKeptAside.empty()) {
    std::vector<CString> files = KeptAsideFiles(m_strUserOptionsPath, m_strCustomOptionsPath);
    if (files.empty()) files = m_vecOptionFilesKeptAside;  // could not be renamed
    CString strFiles;
    for (const CString& file : files) strFiles += u"\n" + ShownPath(file);
    CString strText;
    if (bHold) {
      strText.Format(LoadResString(m_hResourceModule, IDS_OPTIONS_LOST_ARCHIVING_HELD),
                     strFiles.GetString());
    } else {
      strText.Format(LoadResString(m_hResourceModule, IDS_OPTIONS_LOST_LOCATION_RECOVERED),
                     strFiles.GetString(), ShownPath(strLocation).GetString());
    }
    MessageBoxW(m_hWndOutlook, strText, LoadResString(m_hResourceModule, IDS_MESSAGE_CAPTION),
                MB_OK | (bHold ? MB_ICONWARNING : MB_ICONINFORMATION));
  }
  log.LogReturn(bHold);
  return bHold;
}

BOOL CConnect::ConfirmReplacedOptions() {
  if (!m_bOptionsUnconfirmed) return TRUE;
  LOGGER::CBWFuncLog log(u"CConnect::ConfirmReplacedOptions");
  CFolderTree tree;
  FillPSTsList(&tree);
  if (!RunSetupWizard(tree)) {
    log.WriteLog(CString(u"The set-up was not finished: nothing is archived"));
    log.LogReturn(FALSE);
    return FALSE;
  }
  SetAsFirstRun(FALSE);
  m_Options.SaveUserOptions(m_strUserOptionsPath);
  m_Options.SaveCustomOptions(m_strCustomOptionsPath);
  m_bOptionsUnconfirmed = FALSE;
  // No run is under way (none starts from unconfirmed options): the archive the wizard chose is
  // the one the next run writes, with its index.
  m_strArchiveLocation = m_Options.GetArchiveLocation();
  OpenArchiveIndex();
  log.LogReturn(TRUE);
  return TRUE;
}

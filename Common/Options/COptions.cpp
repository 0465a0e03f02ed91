// COptions: defaults, copies, passcode, junk names and the folder selection.
#include "Common/Options/COptions.h"

#include "Common/Options/FolderSelection.h"
#include "Common/Options/OptionDefaults.h"
#include "Common/Options/ProductSecrets.h"
#include "Common/Utility/CUtility.h"

namespace {
// 1 January 2006 00:00:00, as calendar fields without a time-zone step.
constexpr ULONGLONG kDefaultDeleteBefore = 127805472000000000ULL;
constexpr ULONGLONG kDefaultMaxDBFileSize = 1073741824ULL;
}  // namespace

COptions::COptions() { SetDefaults(); }

COptions::~COptions() = default;

COptions::COptions(const COptions& other) {
  std::lock_guard<std::mutex> lock(other.m_mutexOptions);
  CopyFrom(other);
}

COptions& COptions::operator=(const COptions& other) {
  if (this == &other) return *this;
  std::scoped_lock lock(m_mutexOptions, other.m_mutexOptions);
  CopyFrom(other);
  return *this;
}

BOOL COptions::operator=(const COptions* pOther) {
  if (!pOther) return FALSE;
  *this = *pOther;
  return TRUE;
}

void COptions::CopyFrom(const COptions& other) {
  m_ullMaxDBFileSize = other.m_ullMaxDBFileSize;
  m_lIdleTime = other.m_lIdleTime;
  m_bCompressed = other.m_bCompressed;
  m_bLastSessionPaused = other.m_bLastSessionPaused;
  m_bDontShowPausedWarning = other.m_bDontShowPausedWarning;
  m_bAlwaysStartAsAuto = other.m_bAlwaysStartAsAuto;
  m_setAdditionalJunks = other.m_setAdditionalJunks;
  m_strArchiveLocation = other.m_strArchiveLocation;
  m_bSecure = other.m_bSecure;
  m_strEncryptedPasscode = other.m_strEncryptedPasscode;
  m_bAllFolders = other.m_bAllFolders;
  // A fresh root and copied nodes: the two sets never share a node.
  m_vecSelectedFolders = CFolderTree(*other.m_vecSelectedFolders.GetData());
  for (int i = 0; i < other.m_vecSelectedFolders.GetChildCount(); ++i) {
    const CFolderTree child = other.m_vecSelectedFolders.GetChild(i);
    CFolderSelection::CopyFolderSubtree(&m_vecSelectedFolders, &child);
  }
  m_bAllMails = other.m_bAllMails;
  m_bUseFromDate = other.m_bUseFromDate;
  m_bUseToDate = other.m_bUseToDate;
  m_ullDateFrom = other.m_ullDateFrom;
  m_ullDateTo = other.m_ullDateTo;
  m_bDeleteArchived = other.m_bDeleteArchived;
  m_bPermanentDeletion = other.m_bPermanentDeletion;
  m_ullDateDeleteBefore = other.m_ullDateDeleteBefore;
  m_bDeleteMovedToDeletedFolder = other.m_bDeleteMovedToDeletedFolder;
  m_bDeleteMovedToJunkFolder = other.m_bDeleteMovedToJunkFolder;
  m_enmPGPHandling = other.m_enmPGPHandling;
  m_bUseAccessPassword = other.m_bUseAccessPassword;
  m_strAccessPassword = other.m_strAccessPassword;
  m_bDataDeleted = other.m_bDataDeleted;
  m_bEnableLogging = other.m_bEnableLogging;
  m_ToolbarPosition = other.m_ToolbarPosition;
  m_strLinkGeneral = other.m_strLinkGeneral;
  m_lLinkSourceID = other.m_lLinkSourceID;
}

void COptions::SetDefaults() {
  std::lock_guard<std::mutex> lock(m_mutexOptions);
  SetDefaultsLocked();
}

void COptions::SetDefaultsLocked() {
  m_ullMaxDBFileSize = kDefaultMaxDBFileSize;
  m_lIdleTime = 60;
  m_bCompressed = TRUE;
  m_bLastSessionPaused = FALSE;
  m_bDontShowPausedWarning = FALSE;
  m_bAlwaysStartAsAuto = FALSE;
  m_strArchiveLocation = options_defaults::ArchiveLocationInDocuments(u"DiZoduzizEzadoru");
  m_ToolbarPosition = tag_TOOLBARPOSITION();
  m_bEnableLogging = FALSE;
  m_bDeleteArchived = FALSE;
  m_bPermanentDeletion = FALSE;
  m_bSecure = FALSE;
  m_bAllFolders = TRUE;
  m_bAllMails = TRUE;
  m_bUseFromDate = TRUE;
  m_bUseToDate = TRUE;
  m_ullDateDeleteBefore = kDefaultDeleteBefore;
  const int year = options_defaults::CurrentLocalYear();
  m_ullDateFrom = options_defaults::LocalCalendarToUtcFileTime(year - 1, 1, 1, 0, 0, 0);
  m_ullDateTo = options_defaults::LocalCalendarToUtcFileTime(year + 1, 12, 31, 23, 59, 59);
  m_bDeleteMovedToDeletedFolder = FALSE;
  m_bDeleteMovedToJunkFolder = FALSE;
  m_enmPGPHandling = 0;
  m_bUseAccessPassword = FALSE;
  m_strAccessPassword.Empty();
  m_bDataDeleted = FALSE;
  m_strLinkGeneral = options_defaults::DefaultLinkPage();
  m_lLinkSourceID = 121;
}

BOOL COptions::SetPasscode(const char16_t* pszPasscode) {
  CString encrypted;
  if (!CUtility::EncryptData(CProductSecrets::GetOptionsKey(), pszPasscode, encrypted)) {
    return FALSE;
  }
  Put(m_strEncryptedPasscode, encrypted);
  return TRUE;
}

CString COptions::GetPasscode() const {
  const CString encrypted = Get(m_strEncryptedPasscode);
  CString plain;
  if (encrypted.IsEmpty() ||
      !CUtility::DecryptData(CProductSecrets::GetOptionsKey(), encrypted, plain)) {
    return CString();
  }
  return plain;
}

BOOL COptions::IsAdditionalJunkFolder(const char16_t* pszName) const {
  std::lock_guard<std::mutex> lock(m_mutexOptions);
  for (const CString& name : m_setAdditionalJunks) {
    if (name.CompareNoCase(pszName ? pszName : u"") == 0) return TRUE;
  }
  return FALSE;
}

void COptions::ClearSelectedFolders() {
  std::lock_guard<std::mutex> lock(m_mutexOptions);
  CFolderSelection::ClearFolderSubtree(m_vecSelectedFolders);
}

void COptions::ClearFolderSubtree(const CFolderTree* pNode) {
  if (pNode) CFolderSelection::ClearFolderSubtree(*pNode);
}

BOOL COptions::CopyFolderSubtree(const CFolderTree* pParent, const CFolderTree* pSource) {
  return CFolderSelection::CopyFolderSubtree(pParent, pSource);
}

void COptions::SaveFolderTree(CXMLDocument& xml, const CFolderTree& node) {
  CFolderSelection::SaveFolderTree(xml, node);
}

void COptions::LoadFolderTree(CXMLDocument& xml, const CFolderTree& parent) {
  CFolderSelection::LoadFolderTree(xml, parent);
}

BOOL COptions::IsAnyFolderNeeded(const CFolderTree* pNode) {
  return CFolderSelection::IsAnyFolderNeeded(pNode);
}

// CArchive1Options: defaults, copies, junk names and the folder selection.
#include "Common/Options/CArchive1Options.h"

#include "Common/Options/FolderSelection.h"
#include "Common/Options/OptionDefaults.h"

namespace {
// 1 January 2002 00:00:00, as calendar fields without a time-zone step.
constexpr ULONGLONG kDefaultDeleteBefore = 126543168000000000ULL;
}  // namespace

CArchive1Options::CArchive1Options() { SetDefaults(); }

CArchive1Options::~CArchive1Options() = default;

CArchive1Options::CArchive1Options(const CArchive1Options& other) { CopyFrom(other); }

CArchive1Options& CArchive1Options::operator=(const CArchive1Options& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

BOOL CArchive1Options::operator=(const CArchive1Options* pOther) {
  if (!pOther) return FALSE;
  *this = *pOther;
  return TRUE;
}

void CArchive1Options::CopyFrom(const CArchive1Options& other) {
  // Every member but the tree is a value; the tree gets a fresh root and copied nodes.
  const CFolderTree otherTree = other.m_vecSelectedFolders;
  const CFolderTree ownTree(*otherTree.GetData());
  m_ullMaxDBFileSize = other.m_ullMaxDBFileSize;
  m_lIdleTime = other.m_lIdleTime;
  m_bCompressed = other.m_bCompressed;
  m_bLastSessionPaused = other.m_bLastSessionPaused;
  m_bDontShowPausedWarning = other.m_bDontShowPausedWarning;
  m_bAlwaysStartAsAuto = other.m_bAlwaysStartAsAuto;
  m_setJunkFolders = other.m_setJunkFolders;
  m_strArchiveLocation = other.m_strArchiveLocation;
  m_bMoveOldData = other.m_bMoveOldData;
  m_bAES128 = other.m_bAES128;
  m_bSecure = other.m_bSecure;
  m_strSecurityPassword = other.m_strSecurityPassword;
  m_strSecurityPasswordHint = other.m_strSecurityPasswordHint;
  m_bAllFolders = other.m_bAllFolders;
  for (int i = 0; i < otherTree.GetChildCount(); ++i) {
    const CFolderTree child = otherTree.GetChild(i);
    CFolderSelection::CopyFolderSubtree(&ownTree, &child);
  }
  m_vecSelectedFolders = ownTree;
  m_bAllMails = other.m_bAllMails;
  m_bUseFromDate = other.m_bUseFromDate;
  m_bUseToDate = other.m_bUseToDate;
  m_ullDateFrom = other.m_ullDateFrom;
  m_ullDateTo = other.m_ullDateTo;
  m_bDeleteArchived = other.m_bDeleteArchived;
  m_bPermanentDeletion = other.m_bPermanentDeletion;
  m_bVerifyBeforeDeletion = other.m_bVerifyBeforeDeletion;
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

void CArchive1Options::SetDefaults() {
  m_ullMaxDBFileSize = 2147483648ULL;
  m_lIdleTime = 60;
  m_bCompressed = TRUE;
  m_bLastSessionPaused = FALSE;
  m_bDontShowPausedWarning = FALSE;
  m_bAlwaysStartAsAuto = FALSE;
  m_strArchiveLocation = options_defaults::ArchiveLocationInDocuments(u"My Archive");
  m_bMoveOldData = TRUE;
  m_bAES128 = FALSE;
  m_ToolbarPosition = tag_TOOLBARPOSITION();
  m_bEnableLogging = FALSE;
  m_bDeleteArchived = FALSE;
  m_bPermanentDeletion = FALSE;
  m_bVerifyBeforeDeletion = FALSE;
  m_bSecure = FALSE;
  m_bAllFolders = TRUE;
  m_bAllMails = TRUE;
  m_bUseFromDate = TRUE;
  m_bUseToDate = TRUE;
  m_ullDateDeleteBefore = kDefaultDeleteBefore;
  // The version-1 window is a single moment: today 23:59:59 as calendar fields.
  m_ullDateFrom = options_defaults::TodayEndAsCalendarFileTime();
  m_ullDateTo = m_ullDateFrom;
  m_bDeleteMovedToDeletedFolder = FALSE;
  m_bDeleteMovedToJunkFolder = FALSE;
  m_enmPGPHandling = 0;
  m_bUseAccessPassword = FALSE;
  m_strAccessPassword.Empty();
  m_bDataDeleted = FALSE;
  m_strLinkGeneral = options_defaults::DefaultLinkPage();
  m_lLinkSourceID = 95;
}

BOOL CArchive1Options::IsJunkFolder(const char16_t* pszName) const {
  CString name(pszName);
  name.MakeUpper();
  return m_setJunkFolders.count(name) ? TRUE : FALSE;
}

void CArchive1Options::ClearSelectedFolders() {
  CFolderSelection::ClearFolderSubtree(m_vecSelectedFolders);
}

void CArchive1Options::ClearFolderSubtree(const CFolderTree* pNode) {
  if (pNode) CFolderSelection::ClearFolderSubtree(*pNode);
}

BOOL CArchive1Options::CopyFolderSubtree(const CFolderTree* pParent, const CFolderTree* pSource) {
  return CFolderSelection::CopyFolderSubtree(pParent, pSource);
}

void CArchive1Options::SaveFolderTree(CXMLDocument& xml, const CFolderTree& node) {
  CFolderSelection::SaveFolderTree(xml, node);
}

void CArchive1Options::LoadFolderTree(CXMLDocument& xml, const CFolderTree& parent) {
  CFolderSelection::LoadFolderTree(xml, parent);
}

BOOL CArchive1Options::IsAnyFolderNeeded(const CFolderTree* pNode) {
  return CFolderSelection::IsAnyFolderNeeded(pNode);
}

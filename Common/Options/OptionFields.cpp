// COptionFields: shared defaults, deep copies and the folder-selection helpers.
#include "Common/Options/OptionFields.h"

#include "Common/Options/FolderSelection.h"
#include "Common/Options/OptionDefaults.h"

void COptionFields::CopyFieldsFrom(const COptionFields& other) {
  // The source's tree is read before this one's is replaced: safe even for one object.
  const CFolderTree otherTree = other.m_vecSelectedFolders;
  const CFolderTree ownTree(*otherTree.GetData());
  m_ullMaxDBFileSize = other.m_ullMaxDBFileSize;
  m_lIdleTime = other.m_lIdleTime;
  m_bCompressed = other.m_bCompressed;
  m_bLastSessionPaused = other.m_bLastSessionPaused;
  m_bDontShowPausedWarning = other.m_bDontShowPausedWarning;
  m_bAlwaysStartAsAuto = other.m_bAlwaysStartAsAuto;
  m_strArchiveLocation = other.m_strArchiveLocation;
  m_bSecure = other.m_bSecure;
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

void COptionFields::SetSharedDefaults() {
  m_lIdleTime = 60;
  m_bCompressed = TRUE;
  m_bLastSessionPaused = FALSE;
  m_bDontShowPausedWarning = FALSE;
  m_bAlwaysStartAsAuto = FALSE;
  m_ToolbarPosition = tag_TOOLBARPOSITION();
  m_bEnableLogging = FALSE;
  m_bDeleteArchived = FALSE;
  m_bPermanentDeletion = FALSE;
  m_bSecure = FALSE;
  m_bAllFolders = TRUE;
  m_bAllMails = TRUE;
  m_bUseFromDate = TRUE;
  m_bUseToDate = TRUE;
  m_bDeleteMovedToDeletedFolder = FALSE;
  m_bDeleteMovedToJunkFolder = FALSE;
  m_enmPGPHandling = 0;
  m_bUseAccessPassword = FALSE;
  m_strAccessPassword.Empty();
  m_bDataDeleted = FALSE;
  m_strLinkGeneral = options_defaults::DefaultLinkPage();
}

void COptionFields::ClearFolderSubtree(const CFolderTree* pNode) {
  if (pNode) CFolderSelection::ClearFolderSubtree(*pNode);
}

BOOL COptionFields::CopyFolderSubtree(const CFolderTree* pParent, const CFolderTree* pSource) {
  return CFolderSelection::CopyFolderSubtree(pParent, pSource);
}

void COptionFields::SaveFolderTree(CXMLDocument& xml, const CFolderTree& node) {
  CFolderSelection::SaveFolderTree(xml, node);
}

void COptionFields::LoadFolderTree(CXMLDocument& xml, const CFolderTree& parent) {
  CFolderSelection::LoadFolderTree(xml, parent);
}

BOOL COptionFields::IsAnyFolderNeeded(const CFolderTree* pNode) {
  return CFolderSelection::IsAnyFolderNeeded(pNode);
}

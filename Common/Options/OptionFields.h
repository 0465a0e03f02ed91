// COptionFields: what the two option sets (COptions and the version-1 CArchive1Options) hold and
// do alike: the members they share, under the element names every program reads, the defaults
// they agree on, deep copies of the folder selection, and the runs of elements they write and
// read the same way. Each set adds its own members, defaults and elements around these, and keeps
// its own rules for when they are touched: this class takes no lock (COptions holds its mutex
// around every use).
//
// The runs, in the order each set places them: the custom options ("cusoptions.xml"); in
// "UserOptions" the selection and date window ("m_bAllFolders" ... "m_bPermanentDeletion"), the
// deletion rules ("m_ullDateDeleteBefore" ... "m_enmPGPHandling") and the access group (toolbar
// place ... "m_bDataDeleted", then the link members, read when present and never written).
#pragma once

#include "Common/Options/OptionDocument.h"
#include "Common/Options/OptionValues.h"
#include "Common/Options/ToolbarPosition.h"
#include "Common/Tree/Tree.h"
#include "Common/Xml/CXMLDocument.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class COptionFields {
 public:
  COptionFields(const COptionFields&) = delete;
  COptionFields& operator=(const COptionFields&) = delete;

  // The folder-selection helpers (CFolderSelection) and value conversions (COptionValues) as
  // both sets have always offered them.
  static void ClearFolderSubtree(const CFolderTree* pNode);
  static BOOL CopyFolderSubtree(const CFolderTree* pParent, const CFolderTree* pSource);
  static void SaveFolderTree(CXMLDocument& xml, const CFolderTree& node);
  static void LoadFolderTree(CXMLDocument& xml, const CFolderTree& parent);
  static BOOL IsAnyFolderNeeded(const CFolderTree* pNode);
  static BOOL StringToLong(const CString& s, LONG& v) { return COptionValues::StringToLong(s, v); }
  static BOOL StringToULongLong(const CString& s, ULONGLONG& v) {
    return COptionValues::StringToULongLong(s, v);
  }
  static BOOL StringToBool(const CString& s, BOOL& v) { return COptionValues::StringToBool(s, v); }

 protected:
  COptionFields() = default;
  ~COptionFields() = default;

  // Every shared member of |other|; the selection gets a fresh root and copied nodes, so the two
  // never share a node.
  void CopyFieldsFrom(const COptionFields& other);
  // The defaults both sets agree on. Leaves alone the size limit, the archive location, the date
  // window, the delete-before date and the link source, whose defaults differ, and the selection.
  void SetSharedDefaults();

  void WriteCustomOptions(COptionWriter& writer) const;
  // The size stays when it is 1 to |ullMaxSizeLimit|; 0, larger values and text that is no
  // number become |ullMaxSizeLimit|. The idle time is taken only above 0.
  void ReadCustomOptions(COptionReader& reader, ULONGLONG ullMaxSizeLimit);
  void WriteSelectionAndDates(COptionWriter& writer) const;
  // A selection in the document replaces the one held.
  void ReadSelectionAndDates(COptionReader& reader);
  void WriteDeletionRules(COptionWriter& writer) const;
  void ReadDeletionRules(COptionReader& reader);
  void WriteAccessOptions(COptionWriter& writer) const;
  void ReadAccessOptions(COptionReader& reader);

  ULONGLONG m_ullMaxDBFileSize = 0;
  LONG m_lIdleTime = 0;
  BOOL m_bCompressed = FALSE;
  BOOL m_bLastSessionPaused = FALSE;
  BOOL m_bDontShowPausedWarning = FALSE;
  BOOL m_bAlwaysStartAsAuto = FALSE;
  CString m_strArchiveLocation;
  BOOL m_bSecure = FALSE;
  BOOL m_bAllFolders = FALSE;
  CFolderTree m_vecSelectedFolders;
  BOOL m_bAllMails = FALSE;
  BOOL m_bUseFromDate = FALSE;
  BOOL m_bUseToDate = FALSE;
  ULONGLONG m_ullDateFrom = 0;
  ULONGLONG m_ullDateTo = 0;
  BOOL m_bDeleteArchived = FALSE;
  BOOL m_bPermanentDeletion = FALSE;
  ULONGLONG m_ullDateDeleteBefore = 0;
  BOOL m_bDeleteMovedToDeletedFolder = FALSE;
  BOOL m_bDeleteMovedToJunkFolder = FALSE;
  LONG m_enmPGPHandling = 0;
  BOOL m_bUseAccessPassword = FALSE;
  CString m_strAccessPassword;
  BOOL m_bDataDeleted = FALSE;
  BOOL m_bEnableLogging = FALSE;
  tag_TOOLBARPOSITION m_ToolbarPosition;
  CString m_strLinkGeneral;
  LONG m_lLinkSourceID = 0;
};

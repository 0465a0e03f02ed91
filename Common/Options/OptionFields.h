// COptionFields: what the two option sets (COptions and the version-1 CArchive1Options) hold and
// do alike: the members they share, under the element names every program reads, and the runs of
// field rows (OptionFieldTable.h) they both place in their documents. Each set joins these runs
// with rows of its own into one table per document, which its saving, loading, defaults and
// copies walk. This class takes no lock (COptions holds its mutex around every use).
//
// The runs, in the order each set places them: the custom options ("cusoptions.xml"); in
// "UserOptions" the selection and date window ("m_bAllFolders" ... "m_bPermanentDeletion"), the
// deletion rules ("m_ullDateDeleteBefore" ... "m_enmPGPHandling") and the access group (toolbar
// place ... "m_bDataDeleted", then the link members, read when present and never written).
//
// The defaults in which the sets differ come from the owning set's kDefaults (OptionSetDefaults).
// The date window has no default in the rows: each set computes both ends together.
#pragma once

#include "Common/Options/FolderSelection.h"
#include "Common/Options/OptionDefaults.h"
#include "Common/Options/OptionDocument.h"
#include "Common/Options/OptionFieldTable.h"
#include "Common/Options/OptionValues.h"
#include "Common/Options/ToolbarPosition.h"
#include "Common/Tree/Tree.h"
#include "Common/Xml/CXMLDocument.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

// The defaults in which the two sets differ.
struct OptionSetDefaults {
  ULONGLONG maxDBFileSize;  // also the largest size a file may give
  ULONGLONG deleteBefore;   // a calendar time as FILETIME, without a time-zone step
  LONG linkSourceID;
  const char16_t* archiveFolderName;  // in the user's documents folder
};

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

  // A copy of |owner|'s selection under a fresh root, sharing no node with it.
  static CFolderTree CopiedSelection(const COptionFields& owner);

  template <class Owner>
  static CString DefaultArchiveLocation() {
    return options_defaults::ArchiveLocationInDocuments(Owner::kDefaults.archiveFolderName);
  }

  template <class Owner>
  static option_fields::OptionTable<Owner> CustomOptionRows();
  template <class Owner>
  static option_fields::OptionTable<Owner> SelectionAndDateRows();
  template <class Owner>
  static option_fields::OptionTable<Owner> DeletionRuleRows();
  template <class Owner>
  static option_fields::OptionTable<Owner> AccessRows();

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

template <class Owner>
option_fields::OptionTable<Owner> COptionFields::CustomOptionRows() {
  using R = option_fields::Rows<Owner>;
  using option_fields::ReadRule;
  return {
      R::ULongLong(u"m_ullMaxDBFileSize", &Owner::m_ullMaxDBFileSize,
                   Owner::kDefaults.maxDBFileSize, ReadRule::UpToDefault),
      R::Long(u"m_lIdleTime", &Owner::m_lIdleTime, 60, ReadRule::AboveZero),
      R::Bool(u"m_bCompressed", &Owner::m_bCompressed, TRUE),
      R::Bool(u"m_bLastSessionPaused", &Owner::m_bLastSessionPaused, FALSE),
      R::Bool(u"m_bDontShowPausedWarning", &Owner::m_bDontShowPausedWarning, FALSE),
      R::Bool(u"m_bAlwaysStartAsAuto", &Owner::m_bAlwaysStartAsAuto, FALSE),
      R::Text(u"m_strArchiveLocation", &Owner::m_strArchiveLocation,
              &DefaultArchiveLocation<Owner>),
      R::Bool(u"m_bEnableLogging", &Owner::m_bEnableLogging, FALSE),
  };
}

template <class Owner>
option_fields::OptionTable<Owner> COptionFields::SelectionAndDateRows() {
  using R = option_fields::Rows<Owner>;
  // The selection has no default: SetDefaults leaves it alone. A selection in the document
  // replaces the one held; copies get a fresh root and copied nodes, sharing none.
  const option_fields::OwnForm<Owner> selection{
      [](COptionWriter& writer, const char16_t* element, const Owner& owner) {
        writer.EnterElement(element);
        CFolderSelection::SaveFolderTree(writer.Document(), owner.m_vecSelectedFolders);
        writer.LeaveElement();
      },
      [](COptionReader& reader, const char16_t*, Owner& owner) {
        CFolderSelection::ReadSelection(reader, owner.m_vecSelectedFolders);
      },
      [](Owner& to, const Owner& from) { to.m_vecSelectedFolders = CopiedSelection(from); },
      nullptr};
  return {
      R::Bool(u"m_bAllFolders", &Owner::m_bAllFolders, TRUE),
      R::Own(u"m_vecSelectedFolders", selection),
      R::Bool(u"m_bAllMails", &Owner::m_bAllMails, TRUE),
      R::Bool(u"m_bUseFromDate", &Owner::m_bUseFromDate, TRUE),
      R::Bool(u"m_bUseToDate", &Owner::m_bUseToDate, TRUE),
      R::ULongLong(u"m_ullDateFrom", &Owner::m_ullDateFrom),
      R::ULongLong(u"m_ullDateTo", &Owner::m_ullDateTo),
      R::Bool(u"m_bDeleteArchived", &Owner::m_bDeleteArchived, FALSE),
      R::Bool(u"m_bPermanentDeletion", &Owner::m_bPermanentDeletion, FALSE),
  };
}

template <class Owner>
option_fields::OptionTable<Owner> COptionFields::DeletionRuleRows() {
  using R = option_fields::Rows<Owner>;
  return {
      R::ULongLong(u"m_ullDateDeleteBefore", &Owner::m_ullDateDeleteBefore,
                   Owner::kDefaults.deleteBefore),
      R::Bool(u"m_bDeleteMovedToDeletedFolder", &Owner::m_bDeleteMovedToDeletedFolder, FALSE),
      R::Bool(u"m_bDeleteMovedToJunkFolder", &Owner::m_bDeleteMovedToJunkFolder, FALSE),
      R::Long(u"m_enmPGPHandling", &Owner::m_enmPGPHandling, 0),
  };
}

template <class Owner>
option_fields::OptionTable<Owner> COptionFields::AccessRows() {
  using R = option_fields::Rows<Owner>;
  // The toolbar place writes its own six elements (ToolbarPosition.h).
  const option_fields::OwnForm<Owner> toolbar{
      [](COptionWriter& writer, const char16_t*, const Owner& owner) {
        WriteToolbarPosition(writer, owner.m_ToolbarPosition);
      },
      [](COptionReader& reader, const char16_t*, Owner& owner) {
        ReadToolbarPosition(reader, owner.m_ToolbarPosition);
      },
      [](Owner& to, const Owner& from) { to.m_ToolbarPosition = from.m_ToolbarPosition; },
      [](Owner& owner) { owner.m_ToolbarPosition = tag_TOOLBARPOSITION(); }};
  return {
      R::Own(u"m_ToolbarPosition", toolbar),
      R::Bool(u"m_bUseAccessPassword", &Owner::m_bUseAccessPassword, FALSE),
      R::Text(u"m_strAccessPassword", &Owner::m_strAccessPassword, CString()),
      R::Bool(u"m_bDataDeleted", &Owner::m_bDataDeleted, FALSE),
      R::ReadOnly(R::Text(u"m_strLinkGeneral", &Owner::m_strLinkGeneral,
                          &options_defaults::DefaultLinkPage)),
      R::ReadOnly(
          R::Long(u"m_lLinkSourceID", &Owner::m_lLinkSourceID, Owner::kDefaults.linkSourceID)),
  };
}

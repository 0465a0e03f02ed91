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
  CopyFieldsFrom(other);
  m_setJunkFolders = other.m_setJunkFolders;
  m_bMoveOldData = other.m_bMoveOldData;
  m_bAES128 = other.m_bAES128;
  m_strSecurityPassword = other.m_strSecurityPassword;
  m_strSecurityPasswordHint = other.m_strSecurityPasswordHint;
  m_bVerifyBeforeDeletion = other.m_bVerifyBeforeDeletion;
}

void CArchive1Options::SetDefaults() {
  SetSharedDefaults();
  m_ullMaxDBFileSize = 2147483648ULL;
  m_strArchiveLocation = options_defaults::ArchiveLocationInDocuments(u"My Archive");
  m_bMoveOldData = TRUE;
  m_bAES128 = FALSE;
  m_bVerifyBeforeDeletion = FALSE;
  m_ullDateDeleteBefore = kDefaultDeleteBefore;
  // The version-1 window is a single moment: today 23:59:59 as calendar fields.
  m_ullDateFrom = options_defaults::TodayEndAsCalendarFileTime();
  m_ullDateTo = m_ullDateFrom;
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

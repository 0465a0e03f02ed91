// CArchive1Options: defaults, copies, junk names and the folder selection.
#include "Common/Options/CArchive1Options.h"

#include "Common/Options/FolderSelection.h"
#include "Common/Options/OptionDefaults.h"

// Keeps a version-1 option set in memory, with two field tables driving both defaults and copies.
// SetDefaults applies the tables first and then sets the date window, which depends on the current
// day. Both assignment operators and the copy constructor end in CopyFrom.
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

// A member without a row in either table would keep its old value here.
void CArchive1Options::CopyFrom(const CArchive1Options& other) {
  option_fields::CopyFields(*this, other, CustomOptionTable());
  option_fields::CopyFields(*this, other, UserOptionTable());
}

void CArchive1Options::SetDefaults() {
  option_fields::SetFieldDefaults(*this, CustomOptionTable());
  option_fields::SetFieldDefaults(*this, UserOptionTable());
  // The version-1 window is a single moment: today 23:59:59 as calendar fields.
  m_ullDateFrom = options_defaults::TodayEndAsCalendarFileTime();
  m_ullDateTo = m_ullDateFrom;
}

BOOL CArchive1Options::IsJunkFolder(const char16_t* pszName) const {
  // The set holds upper-case names, so "Spam" must be looked up as "SPAM".
  CString name(pszName);
  name.MakeUpper();
  return m_setJunkFolders.count(name) ? TRUE : FALSE;
}

void CArchive1Options::ClearSelectedFolders() {
  CFolderSelection::ClearFolderSubtree(m_vecSelectedFolders);
}

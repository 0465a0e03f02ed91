// COptions: defaults, copies, passcode, junk names and the folder selection.
#include "Common/Options/COptions.h"

#include "Common/Options/FolderSelection.h"
#include "Common/Options/OptionDefaults.h"
#include "Common/Options/ProductSecrets.h"
#include "Common/Utility/CUtility.h"

// Keeps the current option set in memory and guards it with a mutex per object. Defaults and
// copies run through the same two field tables, and CopyFrom relies on its callers for locking.
// The passcode is held only in encrypted form and is converted on each set and get.
COptions::COptions() { SetDefaults(); }

COptions::~COptions() = default;

COptions::COptions(const COptions& other) {
  std::lock_guard<std::mutex> lock(other.m_mutexOptions);
  CopyFrom(other);
}

COptions& COptions::operator=(const COptions& other) {
  // Must come before the lock, since locking one std::mutex twice on a thread is undefined.
  if (this == &other) return *this;
  // Takes both mutexes without deadlock, even when another thread assigns the same two objects the
  // other way round.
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
  option_fields::CopyFields(*this, other, CustomOptionTable());
  option_fields::CopyFields(*this, other, UserOptionTable());
}

void COptions::SetDefaults() {
  std::lock_guard<std::mutex> lock(m_mutexOptions);
  SetDefaultsLocked();
}

// The caller must hold m_mutexOptions, which is not recursive, so calling SetDefaults from locked
// code would not work.
void COptions::SetDefaultsLocked() {
  option_fields::SetFieldDefaults(*this, CustomOptionTable());
  option_fields::SetFieldDefaults(*this, UserOptionTable());
  // The date window: the start of the previous year to the end of the next, local time.
  const int year = options_defaults::CurrentLocalYear();
  // In 2024 the window runs from 1 January 2023 00:00:00 to 31 December 2025 23:59:59.
  m_ullDateFrom = options_defaults::LocalCalendarToUtcFileTime(year - 1, 1, 1, 0, 0, 0);
  m_ullDateTo = options_defaults::LocalCalendarToUtcFileTime(year + 1, 12, 31, 23, 59, 59);
}

BOOL COptions::SetPasscode(const char16_t* pszPasscode) {
  CString encrypted;
  // Encrypts into a local first, so a failure leaves the stored passcode unchanged.
  if (!CUtility::EncryptData(CProductSecrets::GetOptionsKey(), pszPasscode, encrypted)) {
    return FALSE;
  }
  Put(m_strEncryptedPasscode, encrypted);
  return TRUE;
}

CString COptions::GetPasscode() const {
  const CString encrypted = Get(m_strEncryptedPasscode);
  CString plain;
  // No passcode and a failed decryption both give an empty string.
  if (encrypted.IsEmpty() ||
      !CUtility::DecryptData(CProductSecrets::GetOptionsKey(), encrypted, plain)) {
    return CString();
  }
  return plain;
}

BOOL COptions::IsAdditionalJunkFolder(const char16_t* pszName) const {
  std::lock_guard<std::mutex> lock(m_mutexOptions);
  for (const CString& name : m_setAdditionalJunks) {
    // Compares without regard to case; null counts as an empty name.
    if (name.CompareNoCase(pszName ? pszName : u"") == 0) return TRUE;
  }
  return FALSE;
}

void COptions::ClearSelectedFolders() {
  std::lock_guard<std::mutex> lock(m_mutexOptions);
  CFolderSelection::ClearFolderSubtree(m_vecSelectedFolders);
}

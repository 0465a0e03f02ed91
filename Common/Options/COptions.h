// COptions: every setting of the add-in, kept in two files of the user's data folder:
//   "cusoptions.xml"  root "CustomOptions": size limit, idle time, compression, pause and start
//                     flags, archive location, logging (plain XML);
//   "usroptions.vqx"  a password-protected container whose entry "usroptions" holds the
//                     "UserOptions" document with all other settings (COptionsContainer).
// Element names, their order, the "TRUE"/"FALSE" texts and the load rules are shared with every
// program that reads these files. Both saves replace their file atomically and report failure.
//
// Threads: one mutex (m_mutexOptions) guards every member. Accessors, loads, saves, copies and
// assignment take it, so the archiving thread can take a consistent Snapshot() while the
// user-interface thread assigns an edited working copy into the same object. Copies are deep:
// two option sets never share a folder node. GetSelectedFolders and GetAdditionalJunks hand out
// the members themselves: edit them on a working copy that no other thread sees, then assign it.
#pragma once

#include <mutex>
#include <set>

#include "Common/Options/OptionFields.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class COptions : public COptionFields {
 public:
  using JunkNameSet = std::set<CString>;  // ordinal order of the UTF-16 code units

  // The defaults, a selection tree with an empty root, no junk names, no passcode.
  COptions();
  ~COptions();
  // A deep copy taken under the other set's lock.
  COptions(const COptions& other);
  COptions& operator=(const COptions& other);
  // FALSE for null; else a deep copy of |pOther| and TRUE.
  BOOL operator=(const COptions* pOther);
  // A deep, consistent copy of the whole set.
  COptions Snapshot() const { return COptions(*this); }

  // The defaults of every member except the passcode, the junk names and the selection.
  void SetDefaults();

  // Writes the registry value "Location" (its result is not part of this one), then
  // "cusoptions.xml" at |path|. TRUE when the file was written.
  BOOL SaveCustomOptions(const char16_t* path);
  // Writes the container at |path|. TRUE only when the container with its entry was written.
  BOOL SaveUserOptions(const char16_t* path);
  // FALSE, nothing changed, when the file is missing or no well-formed document.
  BOOL LoadCustomOptions(const char16_t* path);
  // FALSE, nothing changed, when the container is missing, opens with another password or holds
  // no well-formed document. A selection in the file replaces the one held.
  BOOL LoadUserOptions(const char16_t* path);
  // Reads the user options of a "UserOptions" document already taken out of its container.
  void ReadUserOptions(CXMLDocument& xml);
  BOOL SaveArchiveLocationInRegistry();

  // The passcode is stored encrypted under the options key (CProductSecrets). SetPasscode gives
  // FALSE, the stored form unchanged, for a passcode the cipher cannot hold (over 32 UTF-8
  // bytes). GetPasscode gives empty text when none is stored or it cannot be decrypted.
  BOOL SetPasscode(const char16_t* pszPasscode);
  CString GetPasscode() const;
  void SetEncryptedPasscode(const char16_t* psz) { Put(m_strEncryptedPasscode, CString(psz)); }
  CString GetEncryptedPasscode() const { return Get(m_strEncryptedPasscode); }
  void SetArchiveLocation(const char16_t* psz) { Put(m_strArchiveLocation, CString(psz)); }
  CString GetArchiveLocation() const { return Get(m_strArchiveLocation); }
  // The Base64 text of the access password's signature (never the password itself).
  void SetAccessPassword(const char16_t* psz) { Put(m_strAccessPassword, CString(psz)); }
  CString GetAccessPassword() const { return Get(m_strAccessPassword); }
  CString GetLinkGeneral() const { return Get(m_strLinkGeneral); }
  LONG GetLinkSourceID() const { return Get(m_lLinkSourceID); }
  tag_TOOLBARPOSITION GetToolbarPosition() const { return Get(m_ToolbarPosition); }
  void SetToolbarPosition(const tag_TOOLBARPOSITION& p) { Put(m_ToolbarPosition, p); }

  CFolderTree* GetSelectedFolders() { return &m_vecSelectedFolders; }
  const CFolderTree* GetSelectedFolders() const { return &m_vecSelectedFolders; }
  JunkNameSet* GetAdditionalJunks() { return &m_setAdditionalJunks; }
  const JunkNameSet* GetAdditionalJunks() const { return &m_setAdditionalJunks; }
  void SetAdditionalJunks(const JunkNameSet& names) { Put(m_setAdditionalJunks, names); }
  // TRUE when a junk name equals |pszName| without regard to letter case.
  BOOL IsAdditionalJunkFolder(const char16_t* pszName) const;

  void ClearSelectedFolders();

  // Plain accessors.
  ULONGLONG GetMaxDBFileSize() const { return Get(m_ullMaxDBFileSize); }
  LONG GetIdleTime() const { return Get(m_lIdleTime); }
  BOOL IsUsingCompression() const { return Get(m_bCompressed); }
  BOOL IsLastSessionPaused() const { return Get(m_bLastSessionPaused); }
  void SetLastSessionPaused(BOOL b) { Put(m_bLastSessionPaused, b); }
  BOOL IsDontShowPausedWarning() const { return Get(m_bDontShowPausedWarning); }
  void SetDontShowPausedWarning(BOOL b) { Put(m_bDontShowPausedWarning, b); }
  BOOL IsAlwaysStartAsAuto() const { return Get(m_bAlwaysStartAsAuto); }
  void SetAlwaysStartAsAuto(BOOL b) { Put(m_bAlwaysStartAsAuto, b); }
  BOOL IsSecure() const { return Get(m_bSecure); }
  void SetSecure(BOOL b) { Put(m_bSecure, b); }
  BOOL IsAllFolders() const { return Get(m_bAllFolders); }
  void SetAllFolders(BOOL b) { Put(m_bAllFolders, b); }
  BOOL IsArchivingAllMails() const { return Get(m_bAllMails); }
  void SetArchivingAllMails(BOOL b) { Put(m_bAllMails, b); }
  BOOL IsUseFromDate() const { return Get(m_bUseFromDate); }
  void SetUseFromDate(BOOL b) { Put(m_bUseFromDate, b); }
  BOOL IsUseToDate() const { return Get(m_bUseToDate); }
  void SetUseToDate(BOOL b) { Put(m_bUseToDate, b); }
  ULONGLONG GetFromDate() const { return Get(m_ullDateFrom); }
  void SetFromDate(ULONGLONG v) { Put(m_ullDateFrom, v); }
  ULONGLONG GetToDate() const { return Get(m_ullDateTo); }
  void SetToDate(ULONGLONG v) { Put(m_ullDateTo, v); }
  BOOL IsDeleteArchived() const { return Get(m_bDeleteArchived); }
  void SetDeleteArchived(BOOL b) { Put(m_bDeleteArchived, b); }
  BOOL IsDeletePermanently() const { return Get(m_bPermanentDeletion); }
  void SetDeletePermanently(BOOL b) { Put(m_bPermanentDeletion, b); }
  ULONGLONG GetDeleteBeforeDate() const { return Get(m_ullDateDeleteBefore); }
  void SetDeleteBeforeDate(ULONGLONG v) { Put(m_ullDateDeleteBefore, v); }
  BOOL IsDeleteMovedToDeletedFolder() const { return Get(m_bDeleteMovedToDeletedFolder); }
  void SetDeleteMovedToDeletedFolder(BOOL b) { Put(m_bDeleteMovedToDeletedFolder, b); }
  BOOL IsDeleteMovedToJunkFolder() const { return Get(m_bDeleteMovedToJunkFolder); }
  void SetDeleteMovedToJunkFolder(BOOL b) { Put(m_bDeleteMovedToJunkFolder, b); }
  LONG GetPGPHandling() const { return Get(m_enmPGPHandling); }
  void SetPGPHandling(LONG v) { Put(m_enmPGPHandling, v); }
  BOOL IsUsingAccessPassword() const { return Get(m_bUseAccessPassword); }
  void SetUsingAccessPassword(BOOL b) { Put(m_bUseAccessPassword, b); }
  BOOL IsDataDeleted() const { return Get(m_bDataDeleted); }
  void SetDataDeleted(BOOL b) { Put(m_bDataDeleted, b); }
  BOOL IsLoggingEnabled() const { return Get(m_bEnableLogging); }
  void SetLoggingEnabled(BOOL b) { Put(m_bEnableLogging, b); }

 private:
  template <class M>
  M Get(const M& member) const {
    std::lock_guard<std::mutex> lock(m_mutexOptions);
    return member;
  }
  template <class M>
  void Put(M& member, const M& value) {
    std::lock_guard<std::mutex> lock(m_mutexOptions);
    member = value;
  }
  // Both locks held by the caller.
  void CopyFrom(const COptions& other);
  void SetDefaultsLocked();
  void BuildUserOptions(CXMLDocument& xml) const;

  // The rows of "cusoptions.xml" and of "UserOptions", in document order; every member is in one.
  static const option_fields::OptionTable<COptions>& CustomOptionTable();
  static const option_fields::OptionTable<COptions>& UserOptionTable();
  friend class COptionFields;  // reads the defaults below
  // 1 GiB; delete before 1 January 2006 00:00 as calendar fields.
  static constexpr OptionSetDefaults kDefaults = {1073741824, 127805472000000000, 121,
                                                  u"DiZoduzizEzadoru"};

  mutable std::mutex m_mutexOptions;  // guards every member, those of COptionFields included

  JunkNameSet m_setAdditionalJunks;
  CString m_strEncryptedPasscode;
};

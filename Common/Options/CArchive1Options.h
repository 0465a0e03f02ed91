// CArchive1Options: the option set of the version-1 product, read so that the current programs
// can migrate a version-1 installation. Same files, container and load rules as COptions, with
// the version-1 elements: "Junk Folder" names (kept in upper case) after the custom options, no
// passcode and no additional junk names, and the five version-1 members m_bMoveOldData,
// m_bAES128, m_strSecurityPassword, m_strSecurityPasswordHint and m_bVerifyBeforeDeletion, which
// this class stores and loads without interpreting them.
//
// Lives for one migration step on one thread: no lock. Copies are deep.
#pragma once

#include <set>

#include "Common/Options/OptionFields.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CArchive1Options : public COptionFields {
 public:
  using JunkNameSet = std::set<CString>;

  CArchive1Options();
  ~CArchive1Options();
  CArchive1Options(const CArchive1Options& other);
  CArchive1Options& operator=(const CArchive1Options& other);
  // FALSE for null; else a deep copy of |pOther| and TRUE.
  BOOL operator=(const CArchive1Options* pOther);

  // The version-1 defaults of every member except the security texts, junk names and selection.
  void SetDefaults();

  BOOL SaveCustomOptions(const char16_t* path);
  BOOL SaveUserOptions(const char16_t* path);
  BOOL LoadCustomOptions(const char16_t* path);
  BOOL LoadUserOptions(const char16_t* path);
  // "Location" = the archive location, "\" and the user's name as DOMAIN\user (the location and
  // a trailing "\" when the name cannot be fetched).
  BOOL SaveArchiveLocationInRegistry();

  // TRUE when the upper-case form of |pszName| is one of the junk-folder names.
  BOOL IsJunkFolder(const char16_t* pszName) const;
  const JunkNameSet& GetJunkFolders() const { return m_setJunkFolders; }

  void ClearSelectedFolders();

  // Plain accessors.
  ULONGLONG GetMaxDBFileSize() const { return m_ullMaxDBFileSize; }
  LONG GetIdleTime() const { return m_lIdleTime; }
  BOOL IsUsingCompression() const { return m_bCompressed; }
  BOOL IsLastSessionPaused() const { return m_bLastSessionPaused; }
  void SetLastSessionPaused(BOOL b) { m_bLastSessionPaused = b; }
  BOOL IsDontShowPausedWarning() const { return m_bDontShowPausedWarning; }
  void SetDontShowPausedWarning(BOOL b) { m_bDontShowPausedWarning = b; }
  BOOL IsAlwaysStartAsAuto() const { return m_bAlwaysStartAsAuto; }
  void SetAlwaysStartAsAuto(BOOL b) { m_bAlwaysStartAsAuto = b; }
  const CString& GetArchiveLocation() const { return m_strArchiveLocation; }
  void SetArchiveLocation(const char16_t* psz) { m_strArchiveLocation = psz; }
  BOOL IsMoveOldData() const { return m_bMoveOldData; }
  void SetMoveOldData(BOOL b) { m_bMoveOldData = b; }
  BOOL IsAES128() const { return m_bAES128; }
  void SetAES128(BOOL b) { m_bAES128 = b; }
  BOOL IsSecure() const { return m_bSecure; }
  void SetSecure(BOOL b) { m_bSecure = b; }
  const CString& GetSecurityPassword() const { return m_strSecurityPassword; }
  void SetSecurityPassword(const char16_t* psz) { m_strSecurityPassword = psz; }
  const CString& GetSecurityPasswordHint() const { return m_strSecurityPasswordHint; }
  void SetSecurityPasswordHint(const char16_t* psz) { m_strSecurityPasswordHint = psz; }
  BOOL IsAllFolders() const { return m_bAllFolders; }
  void SetAllFolders(BOOL b) { m_bAllFolders = b; }
  CFolderTree* GetSelectedFolders() { return &m_vecSelectedFolders; }
  BOOL IsArchivingAllMails() const { return m_bAllMails; }
  void SetArchivingAllMails(BOOL b) { m_bAllMails = b; }
  BOOL IsUseFromDate() const { return m_bUseFromDate; }
  void SetUseFromDate(BOOL b) { m_bUseFromDate = b; }
  BOOL IsUseToDate() const { return m_bUseToDate; }
  void SetUseToDate(BOOL b) { m_bUseToDate = b; }
  ULONGLONG GetFromDate() const { return m_ullDateFrom; }
  void SetFromDate(ULONGLONG v) { m_ullDateFrom = v; }
  ULONGLONG GetToDate() const { return m_ullDateTo; }
  void SetToDate(ULONGLONG v) { m_ullDateTo = v; }
  BOOL IsDeleteArchived() const { return m_bDeleteArchived; }
  void SetDeleteArchived(BOOL b) { m_bDeleteArchived = b; }
  BOOL IsDeletePermanently() const { return m_bPermanentDeletion; }
  void SetDeletePermanently(BOOL b) { m_bPermanentDeletion = b; }
  BOOL IsVerifyBeforeDeletion() const { return m_bVerifyBeforeDeletion; }
  void SetVerifyBeforeDeletion(BOOL b) { m_bVerifyBeforeDeletion = b; }
  ULONGLONG GetDeleteBeforeDate() const { return m_ullDateDeleteBefore; }
  void SetDeleteBeforeDate(ULONGLONG v) { m_ullDateDeleteBefore = v; }
  BOOL IsDeleteMovedToDeletedFolder() const { return m_bDeleteMovedToDeletedFolder; }
  void SetDeleteMovedToDeletedFolder(BOOL b) { m_bDeleteMovedToDeletedFolder = b; }
  BOOL IsDeleteMovedToJunkFolder() const { return m_bDeleteMovedToJunkFolder; }
  void SetDeleteMovedToJunkFolder(BOOL b) { m_bDeleteMovedToJunkFolder = b; }
  LONG GetPGPHandling() const { return m_enmPGPHandling; }
  void SetPGPHandling(LONG v) { m_enmPGPHandling = v; }
  BOOL IsUsingAccessPassword() const { return m_bUseAccessPassword; }
  void SetUsingAccessPassword(BOOL b) { m_bUseAccessPassword = b; }
  const CString& GetAccessPassword() const { return m_strAccessPassword; }
  void SetAccessPassword(const char16_t* psz) { m_strAccessPassword = psz; }
  BOOL IsDataDeleted() const { return m_bDataDeleted; }
  void SetDataDeleted(BOOL b) { m_bDataDeleted = b; }
  BOOL IsLoggingEnabled() const { return m_bEnableLogging; }
  void SetLoggingEnabled(BOOL b) { m_bEnableLogging = b; }
  tag_TOOLBARPOSITION GetToolbarPosition() const { return m_ToolbarPosition; }
  void SetToolbarPosition(const tag_TOOLBARPOSITION& p) { m_ToolbarPosition = p; }
  const CString& GetLinkGeneral() const { return m_strLinkGeneral; }
  LONG GetLinkSourceID() const { return m_lLinkSourceID; }

  // Reads the user options of an entered-or-not "UserOptions" document (how the container was
  // opened is the caller's business).
  void ReadUserOptions(CXMLDocument& xml);

 private:
  void CopyFrom(const CArchive1Options& other);
  void BuildUserOptions(CXMLDocument& xml) const;

  // The rows of "cusoptions.xml" and of "UserOptions", in document order; every member is in one.
  static const option_fields::OptionTable<CArchive1Options>& CustomOptionTable();
  static const option_fields::OptionTable<CArchive1Options>& UserOptionTable();
  friend class COptionFields;  // reads the defaults below
  // 2 GiB; delete before 1 January 2002 00:00 as calendar fields.
  static constexpr OptionSetDefaults kDefaults = {2147483648, 126543168000000000, 95,
                                                  u"My Archive"};

  JunkNameSet m_setJunkFolders;  // upper case
  BOOL m_bMoveOldData = FALSE;
  BOOL m_bAES128 = FALSE;
  CString m_strSecurityPassword;  // the version-1 program's text, unchanged
  CString m_strSecurityPasswordHint;
  BOOL m_bVerifyBeforeDeletion = FALSE;
};

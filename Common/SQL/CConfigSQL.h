// The configuration database of an archive (the file "conf" in its folder "Data"): the archive
// key encrypted with the passcode, each with its key-check container, and the version history.
// Key rows are only ever added; the newest (largest RowID) is the current key.
// Results: 1 success, 0 no/false, -6 temporary file not written, -47 file full, -48 database
// failure, -52 missing file not to be created. One thread at a time per object.
#pragma once

#include "Common/SQL/ArchiveRecords.h"
#include "Common/SQL/CppSQLite3DB.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CConfigSQL {
 public:
  CConfigSQL() = default;
  ~CConfigSQL();
  CConfigSQL(const CConfigSQL&) = delete;
  CConfigSQL& operator=(const CConfigSQL&) = delete;

  // Opens, creating the tables (one transaction) for a new file when bCreate is TRUE; a missing
  // file with bCreate FALSE gives -52 and creates nothing. 1, -47, -48, -52.
  int OpenConfigDB(const char16_t* pszFilePath, BOOL bCreate);
  BOOL OpenConfigDBForRead(const char16_t* pszFilePath);
  void CloseConfigDB();
  void CloseConfigReadDB();
  BOOL CreateConfigTable();
  int SetVersion();
  int DBUpdate();
  int GetVersioningInfo(VERSIONING_INFO* pVerInfo);

  // Adds a key row: 1, -47, -48.
  int SetEncryptedEncryptionKey(const char16_t* pszEnc, DWORD dwSize, const BYTE* pEncFile);
  // The Enc text of a row (empty when there is no such row): 1, -48.
  int GetEncryptedEncryptionKey(LONGLONG lRowID, CString& strEnc);
  // The RowID of the newest key row; 0 only for an empty table, -48 when the database failed:
  // a caller must never take a failure for "no key yet" and make a new key.
  LONGLONG GetLastRowID();
  // 1 when the passcode's key opens the row's container; 0 when it does not or it was not tested;
  // -6 temporary file not written; -48 database failure. *pbTested tells whether the container
  // was tested.
  int VerifyEncryptionKey(LONGLONG lRowID, const char16_t* pszPasscode, BOOL* pbTested);
  int GetRecordsCount();
  CString GetDBFilePath() const { return m_szDBFilePath; }

  // ---- test seam: caps the open file at nPages pages until it is closed, so that a test can
  // fill it and meet SQLITE_FULL. The cap in force, or -48.
  int SetMaxPageCount(int nPages);

 private:
  void CloseQuietly();

  CppSQLite3DB m_DB;
  CString m_szDBFilePath;
};

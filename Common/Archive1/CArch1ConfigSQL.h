// CArch1ConfigSQL: the configuration database "conf" of an archive of the version-1 layout, with
// its version history (TBWVersioning) and the history of the archive passwords with the user's
// hints (TBWPasswordsHistory). Read by the desktop search program and the converter.
//
// Readers open an existing file only (OpenConfigDB): a missing "conf" is an error and is never
// created by looking at it. CreateConfigDB makes a new file with both tables and the "1.00" row.
// Every SQLite error is caught inside the member that met it, logged with its code and turned into
// 1 TAMBER_SUCCESS, -47 TAMBER_ERROR_DB_FULL or -48 TAMBER_ERROR_DB_EXCEPTION. One thread at a
// time per object.
#pragma once

#include "Common/SQL/ArchiveRecords.h"
#include "Common/SQL/CppSQLite3DB.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

// One TBWPasswordsHistory row as text.
struct PASSWORD_INFO {
  CString FullUserName;
  CString Hint;
  CString DateOfChange;
};

class CArch1ConfigSQL {
 public:
  CArch1ConfigSQL() = default;
  ~CArch1ConfigSQL() = default;
  CArch1ConfigSQL(const CArch1ConfigSQL&) = delete;
  CArch1ConfigSQL& operator=(const CArch1ConfigSQL&) = delete;

  // Opens an existing file and reads its version row: 1, the version read's failure (the file is
  // closed again), or -48 for a missing file or one that is not a database.
  int OpenConfigDB(const char16_t* pszFilePath);
  // Creates a new file with both tables and one version row "1.00": 1, -47 or -48. An existing
  // file is refused (-48) and left as it was.
  int CreateConfigDB(const char16_t* pszFilePath);
  void CloseConfigDB();
  int CreateConfigTable();                           // 1 or 0
  int SetVersion();                                  // 1, -47 or -48
  int GetVersioningInfo(VERSIONING_INFO* pVerInfo);  // 1, 0 for null, -48
  int DBUpdate();                                    // the version read's result
  // 1 (three empty texts for an id without a row), 0 for a null record, -48.
  int GetPasswordInfo(LONGLONG passwordRowID, PASSWORD_INFO* pInfo);
  // Appends a password-history row (the version-1 archiver's step, kept for archives made by
  // tests and tools): its RowID, or -47/-48.
  LONGLONG AddPasswordInfo(const char16_t* pszFullUserName, BOOL bUsePW, const char16_t* pszHint,
                           ULONGLONG ullDateOfChange);

  CString GetFilePath() const { return m_szFilePath; }

 private:
  // Opens the connection with the busy rule of the programs that read version-1 archives.
  void OpenConnection(const char16_t* pszFilePath);

  CppSQLite3DB m_DB;
  CString m_szFilePath;
};

// The file steps both database classes share.
#include "Common/SQL/DbFileAccess.h"

#include <filesystem>
#include <system_error>

#include "Platform/Win32/FilePath.h"

namespace storage {

bool DatabaseFileExists(const char16_t* path) {
  std::error_code ec;
  // The null and empty tests come first because the conversion needs real text. The error_code
  // overload makes a path that cannot be examined read as false instead of throwing.
  return path && *path && std::filesystem::exists(platform::ToFsPath(path), ec);
}

bool IsEmptyDatabase(CppSQLite3DB& db) {
  // sqlite_master also lists indexes, views and triggers, so zero means no schema object of these
  // kinds either.
  return db.execScalar(u"select count(*) from sqlite_master;") == 0;
}

void LogDbException(LOGGER::CBWFuncLog& log, const char16_t* condition,
                    const CppSQLite3Exception& error) {
  BWLOG_CONDITION(log, condition, LOGGER::SEVERITY_FAILURE);
  log.LogFormat(u"Error code = %d, Error Message = %s", error.errorCode(), error.errorMessage());
}

bool OpenDatabaseForRead(CppSQLite3DB& db, const char16_t* path, LOGGER::CBWFuncLog& log) {
  // Tested before the open, since an SQLite open can create a missing file and the reader would
  // then meet an empty database.
  if (!DatabaseFileExists(path)) {
    BWLOG_CONDITION(log, u"if( ! PathFileExists( pszFilePath ) )", LOGGER::SEVERITY_FAILURE);
    return false;
  }
  try {
    db.open(path);
  } catch (const CppSQLite3Exception& error) {
    LogDbException(log, u"catch( CppSQLite3Exception & Err )", error);
    return false;
  }
  return true;
}

void CloseDatabase(CppSQLite3DB& db, LOGGER::CBWFuncLog& log, const char16_t* condition) {
  try {
    db.close();
  } catch (const CppSQLite3Exception& error) {
    LogDbException(log, condition, error);
  }
}

}  // namespace storage

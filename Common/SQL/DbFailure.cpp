/*
 * Sorts a caught exception by its SQLite code and, for a full database only, by the free space on
 * the volume.
 */
#include "Common/SQL/DbFailure.h"

#include <sqlite3.h>

#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"

int DbFailureResult(const CppSQLite3Exception& error, const char16_t* pszDBPath, FreeSpaceTest test,
                    LOGGER::CBWFuncLog& log, const char16_t* pszFreeSpaceCondition) {
  if (error.errorCode() != SQLITE_FULL) return TAMBER_ERROR_DB_EXCEPTION;
  BWLOG_CONDITION(log, u"if( SQLITE_FULL == Err )", LOGGER::SEVERITY_TRACE);
  if (test == FreeSpaceTest::Skip) return TAMBER_ERROR_DB_FULL;
  // The comparison is strict: exactly 104857600 free bytes still give -47, one byte less gives
  // -48.
  if (CUtility::GetDeviceFreeSpace(pszDBPath) < TAMBER_MIN_FREE_SPACE_FOR_DB_FULL) {
    BWLOG_CONDITION(log, pszFreeSpaceCondition, LOGGER::SEVERITY_TRACE);
    return TAMBER_ERROR_DB_EXCEPTION;
  }
  return TAMBER_ERROR_DB_FULL;
}

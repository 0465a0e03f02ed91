// What both database classes (CSQL for the archive files, CConfigSQL for "conf") do alike on
// their file: tell whether it exists and whether it holds any table yet, open it to read, close
// it with a failure logged, and log a caught exception (their version rows: VersionTable.h). The
// log texts are the callers' own; nothing here changes what a caller logs or returns.
#pragma once

#include "Common/SQL/CppSQLite3DB.h"
#include "Common/SQL/CppSQLite3Exception.h"
#include "Platform/Logging/BWLog.h"

namespace storage {

// False for null, empty text or a path that does not exist.
bool DatabaseFileExists(const char16_t* path);
// True when the open database has no table at all (a creation that never committed). Throws.
bool IsEmptyDatabase(CppSQLite3DB& db);
// |condition| as a failure, then the error's code and message.
void LogDbException(LOGGER::CBWFuncLog& log, const char16_t* condition,
                    const CppSQLite3Exception& error);
// Opens an existing file; false, logged, when it is missing or cannot be opened.
bool OpenDatabaseForRead(CppSQLite3DB& db, const char16_t* path, LOGGER::CBWFuncLog& log);
// Closes; a failure is logged under |condition| and otherwise dropped.
void CloseDatabase(CppSQLite3DB& db, LOGGER::CBWFuncLog& log, const char16_t* condition);
}  // namespace storage

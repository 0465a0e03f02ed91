// The schema step and the version rows both database classes (CSQL for the archive files,
// CConfigSQL for "conf") share: a new file's tables made in one transaction with TBWVersioning
// and its first row ahead of the class's own tables, the writing of a version row and the
// reading of the newest one. Each class keeps its own members and log texts around these; the
// result codes are the storage layer's (StorageResults.h).
#pragma once

#include <functional>
#include <span>

#include "Common/SQL/ArchiveRecords.h"
#include "Common/SQL/CppSQLite3DB.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/WinTypes.h"

namespace storage {

// One CREATE of a class's schema and the text logged when it fails.
struct SchemaStep {
  const char16_t* sql;
  const char16_t* failure;
};

// What a class logs when its version statement fails to compile or to run.
struct VersionStepTexts {
  const char16_t* compileFailure;
  const char16_t* runFailure;
};

// Creates TBWVersioning, writes its first row through |writeVersion| (the class's SetVersion)
// and runs |steps|, all inside one savepoint named |savepoint|: a crash or a full disk half-way
// leaves a file without tables, never one that opens as valid and then refuses every row. FALSE
// at the first failure (logged under that step's text with the code); nothing is kept then.
BOOL CreateSchema(CppSQLite3DB& db, LOGGER::CBWFuncLog& log, const char16_t* savepoint,
                  const std::function<int()>& writeVersion, std::span<const SchemaStep> steps);

// Adds a row with the current version, the writing account and the local time, compiled into
// |statement| and finalized there again. 1; -48 when it does not compile; a failure to run is
// SQLITE_FULL with the free-space test on |pszDBPath| (-47 while the volume has room, -48 when
// the volume itself is full), any other failure -48.
int WriteVersionRow(CppSQLite3DB& db, CppSQLite3Statement& statement, const char16_t* pszDBPath,
                    LOGGER::CBWFuncLog& log, const VersionStepTexts& texts);

// Fills |*pVerInfo| from the row with the largest RowID (four empty texts when there is none)
// through |statement|, finalized there again. 1; 0 for a null record; -48 on a database failure.
int ReadNewestVersionRow(CppSQLite3DB& db, CppSQLite3Statement& statement,
                         VERSIONING_INFO* pVerInfo, LOGGER::CBWFuncLog& log);

// Test seam of both classes: caps the open file at |nPages| pages (never below the pages in use)
// until it is closed, so that a test can fill it and meet SQLITE_FULL. The cap in force, or -48.
int CapPageCount(CppSQLite3DB& db, int nPages);

}  // namespace storage

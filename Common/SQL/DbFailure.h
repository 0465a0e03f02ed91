// Turns a caught CppSQLite3Exception into the storage layer's result code, logging it as the
// catchers always have. SQLITE_FULL is -47 ("this file is full, roll over") only when the volume
// still has at least 100 MiB free, or when the caller skips that test; everything else is -48.
#pragma once

#include "Common/SQL/CppSQLite3Exception.h"
#include "Platform/Logging/BWLog.h"

enum class FreeSpaceTest { Apply, Skip };

int DbFailureResult(const CppSQLite3Exception& error, const char16_t* pszDBPath, FreeSpaceTest test,
                    LOGGER::CBWFuncLog& log, const char16_t* pszFreeSpaceCondition);

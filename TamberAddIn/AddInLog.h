// Log lines the add-in writes the same way everywhere: a caught COM error with its code, system
// text and description.
#pragma once

#include "Platform/Com/ComError.h"
#include "Platform/Logging/BWLog.h"

void LogComError(LOGGER::CBWFuncLog& log, const _com_error& err);

// The library writes no log of its own: its few failure lines go into the host program's log.
#pragma once

#include "Platform/Logging/BWLog.h"

namespace BWGlobalMFC {

inline void WriteLogLine(const CString& text) { LOGGER::CBWLog::Instance().WriteLine(text); }

}  // namespace BWGlobalMFC

/*
 * Turns a caught COM error into one failure-severity condition and three detail lines in the
 * caller's function log.
 */
#include "TamberAddIn/AddInLog.h"

void LogComError(LOGGER::CBWFuncLog& log, const _com_error& err) {
  BWLOG_CONDITION(log, u"catch( _com_error & err )", LOGGER::SEVERITY_FAILURE);
  log.LogFormat(u"hResError: 0x%08lx", static_cast<unsigned long>(err.Error()));
  log.LogFormat(u"ErrorMsg = %s", err.ErrorMessage());
  log.LogFormat(u"ErrorDesc = %s", err.Description().c_str());
}

// The scope logger: "{ scope" on entry and "} scope" on exit at the thread's depth; the lines
// logged inside sit one level deeper, each carrying the scope's name ("scope: text").
#include "Platform/Logging/BWLog.h"

namespace LOGGER {

CBWFuncLog::CBWFuncLog(const char16_t* scope) : m_scope(scope) {
  CBWLog::Instance().WriteLine(u"{ " + m_scope);
  CBWLog::EnterScope();
}

CBWFuncLog::~CBWFuncLog() {
  CBWLog::LeaveScope();
  CBWLog::Instance().WriteLine(u"} " + m_scope);
}

void CBWFuncLog::WriteLog(const CString& condition, int severity, const char* file, int line) {
  CBWLog::Instance().WriteCondition(m_scope, condition, severity, file, line);
}

void CBWFuncLog::WriteLog(const CString& text) {
  CBWLog& log = CBWLog::Instance();
  if (!log.IsLogging()) return;
  log.WriteLine(m_scope + u": " + text);
}

void CBWFuncLog::LogReturn(int value) { LogFormat(u"<Return> %d", value); }

void CBWFuncLog::LogReturnHResult(std::int32_t hr) { LogFormat(u"<Return> 0x%08lx", hr); }

void CBWFuncLog::LogReturnText(const CString& text) { LogFormat(u"<Return> %s", text); }

}  // namespace LOGGER

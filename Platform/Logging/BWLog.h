// Stands in for the maker's logging library: the process-wide log writer LOGGER::CBWLog and the
// scope logger LOGGER::CBWFuncLog. Lines go to one file per process, named by SetFileName, and
// only between StartLogging and StopLogging. Thread-safe: each line is written whole.
//
// A line never carries a password, passcode or key: callers log conditions, codes and paths, and
// the writer has no way to log a secret on their behalf.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "Platform/Win32/CString.h"

namespace LOGGER {

// Severity of a logged condition.
enum : int {
  SEVERITY_TRACE = 0,        // a traced branch
  SEVERITY_RECOVERABLE = 1,  // a recoverable condition
  SEVERITY_FAILURE = 2,      // a failure
  SEVERITY_FATAL = 3,        // a fatal condition
};

class CBWLog {
 public:
  static CBWLog& Instance();

  void SetFileName(const char16_t* path);
  void SetAdvancedLog(bool advanced);
  bool IsAdvancedLog() const;
  void StartLogging();
  void StopLogging();
  bool IsLogging() const;

  // Writes one line: time, thread, scope depth indentation, then the text.
  void WriteLine(const CString& text);
  // A condition line: the tested condition as text, its severity, the source file and line.
  void WriteCondition(const CString& scope, const CString& condition, int severity,
                      const char* file, int line);

  // The file of the current log (empty when none is set).
  CString GetFileName() const;

  // Scope depth of the calling thread, which indents its lines; kept by CBWFuncLog.
  static int ThreadDepth();
  static void EnterScope();
  static void LeaveScope();

 private:
  CBWLog() = default;
  ~CBWLog();
  void CloseFile();  // m_fileMutex held
  bool OpenFile();   // m_fileMutex held
  void Append(const std::string& line);

  mutable std::mutex m_fileMutex;  // guards every member below
  CString m_fileName;
  bool m_advanced = false;
  bool m_logging = false;
  int m_fd = -1;  // the open log file; opened on the first line after StartLogging
};

// Opens a scope: logs entry ("{ Class::Method") on construction and exit ("} Class::Method") on
// destruction. Conditions and results logged through it carry the scope's name.
class CBWFuncLog {
 public:
  explicit CBWFuncLog(const char16_t* scope);
  ~CBWFuncLog();
  CBWFuncLog(const CBWFuncLog&) = delete;
  CBWFuncLog& operator=(const CBWFuncLog&) = delete;

  // A tested condition with its severity (0..3), source file and line.
  void WriteLog(const CString& condition, int severity, const char* file, int line);
  // A plain traced text.
  void WriteLog(const CString& text);
  // Formatted text: LogFormat(u"Exception %d", code).
  template <typename... Args>
  void LogFormat(const char16_t* format, const Args&... args) {
    CString text;
    text.Format(format, args...);
    WriteLog(text);
  }

  // "<Return> %d", "<Return> 0x%08lx" and "<Return> %s".
  void LogReturn(int value);
  void LogReturnHResult(std::int32_t hr);
  void LogReturnText(const CString& text);

 private:
  CString m_scope;
};

}  // namespace LOGGER

// Convenience: log a condition at the current source position through a scope logger.
#define BWLOG_CONDITION(funcLog, conditionText, severity) \
  (funcLog).WriteLog(CString(conditionText), (severity), __FILE__, __LINE__)

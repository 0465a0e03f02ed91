// The one error type of the SQLite wrapper: an SQLite result code, or CPPSQLITE_ERROR (1000) for
// the wrapper's own errors, with a message formatted as "<code name>[<code>]: <text>". Thrown by
// value, caught by reference; copying copies the message.
#pragma once

#include "Platform/Win32/CString.h"

inline constexpr int CPPSQLITE_ERROR = 1000;

class CppSQLite3Exception {
 public:
  CppSQLite3Exception(int errorCode, const char16_t* errorMessage = nullptr);
  virtual ~CppSQLite3Exception() = default;
  CppSQLite3Exception(const CppSQLite3Exception&) = default;
  CppSQLite3Exception& operator=(const CppSQLite3Exception&) = default;

  int errorCode() const { return m_nErrCode; }
  const char16_t* errorMessage() const { return m_strErrMess.GetString(); }

  // "SQLITE_OK" ... "SQLITE_DONE", "CPPSQLITE_ERROR"; anything else "UNKNOWN_ERROR".
  static const char16_t* errorCodeAsString(int errorCode);

 private:
  int m_nErrCode;
  CString m_strErrMess;
};

// Runs |step| (a finalize, a reset, a close) where its failure can change nothing: on cleanup
// paths and before a statement is replaced. A CppSQLite3Exception it throws is dropped.
template <class Step>
void IgnoreSqliteError(Step&& step) {
  try {
    step();
  } catch (const CppSQLite3Exception&) {
  }
}

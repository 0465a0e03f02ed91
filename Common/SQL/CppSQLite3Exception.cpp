/*
 * Builds the whole text of a wrapper error once, at construction, from the name of its code, the
 * number and the detail, so catchers read a finished string.
 */
#include "Common/SQL/CppSQLite3Exception.h"

CppSQLite3Exception::CppSQLite3Exception(int errorCode, const char16_t* errorMessage)
    : m_nErrCode(errorCode) {
  // Code 5 with "database is locked" gives "SQLITE_BUSY[5]: database is locked"; a null message
  // leaves nothing after the colon.
  m_strErrMess.Format(u"%s[%d]: %s", errorCodeAsString(errorCode), errorCode,
                      errorMessage ? errorMessage : u"");
}

const char16_t* CppSQLite3Exception::errorCodeAsString(int errorCode) {
  // Only the primary codes have names; extended codes are reported as unknown on purpose, so
  // that the names match what the catchers have always logged.
  static constexpr const char16_t* kNames[] = {
      u"SQLITE_OK",       u"SQLITE_ERROR",     u"SQLITE_INTERNAL", u"SQLITE_PERM",
      u"SQLITE_ABORT",    u"SQLITE_BUSY",      u"SQLITE_LOCKED",   u"SQLITE_NOMEM",
      u"SQLITE_READONLY", u"SQLITE_INTERRUPT", u"SQLITE_IOERR",    u"SQLITE_CORRUPT",
      u"SQLITE_NOTFOUND", u"SQLITE_FULL",      u"SQLITE_CANTOPEN", u"SQLITE_PROTOCOL",
      u"SQLITE_EMPTY",    u"SQLITE_SCHEMA",    u"SQLITE_TOOBIG",   u"SQLITE_CONSTRAINT",
      u"SQLITE_MISMATCH", u"SQLITE_MISUSE",    u"SQLITE_NOLFS",    u"SQLITE_AUTH",
      u"SQLITE_FORMAT",   u"SQLITE_RANGE"};
  // The code itself is the index, 0 to 25, so the order of the table must not change. 2067 passes
  // both this test and the cases below and comes back unknown.
  if (errorCode >= 0 && errorCode < static_cast<int>(std::size(kNames))) return kNames[errorCode];
  switch (errorCode) {
    case 100:
      return u"SQLITE_ROW";
    case 101:
      return u"SQLITE_DONE";
    case CPPSQLITE_ERROR:
      return u"CPPSQLITE_ERROR";
    default:
      return u"UNKNOWN_ERROR";
  }
}

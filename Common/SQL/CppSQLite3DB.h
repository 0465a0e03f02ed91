// One SQLite connection, opened through SQLite's UTF-16 interface, so a new file is UTF-16 encoded.
// Every failure is thrown as CppSQLite3Exception; nothing fails silently.
//
// Busy handling is chosen once per process (SetBusyPolicy): the add-in sleeps 5000 ms and retries
// up to 20 times, giving up with SQLITE_BUSY after 21 sleeps; the other programs use SQLite's own
// busy time-out of 60000 ms. The sleep is a seam (SetBusySleep) so that tests do not wait minutes.
//
// Not copyable: two objects closing one handle would close it twice. One thread at a time.
#pragma once

#include <sqlite3.h>

#include <functional>

#include "Common/SQL/CppSQLite3Query.h"
#include "Common/SQL/CppSQLite3Statement.h"

class CppSQLite3DB {
 public:
  enum class BusyPolicy { SleepAndRetry, Timeout };
  // SQLite's busy time-out of every program but the add-in.
  static constexpr int kBusyTimeoutMs = 60000;
  using BusySleep = std::function<void(int milliseconds)>;

  CppSQLite3DB();
  CppSQLite3DB(const CppSQLite3DB&) = delete;
  CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
  virtual ~CppSQLite3DB();  // closes; a failed close stays inside

  // Opens (or creates, mode 0600) the file and installs the process's busy handling. The path is
  // Windows-shaped as everywhere in the system ('\' or '/'; see platform::ToFsPath).
  void open(const char16_t* szFile);
  // Closes when open. While a statement is still compiled SQLite refuses (SQLITE_BUSY, thrown)
  // and the connection stays open.
  void close();
  bool isOpen() const { return m_pDB != nullptr; }

  CppSQLite3Statement compileStatement(const char16_t* szSQL);
  // Runs the first statement of the text. Any failure throws with SQLite's specific code (5 for a
  // commit blocked by a reader, 13 for a full file); 0 after success.
  int execDML(const char16_t* szSQL);
  // Compiles and steps once; the query owns its statement.
  CppSQLite3Query execQuery(const char16_t* szSQL);
  // Column 0 of the first row as a 32-bit integer (0 for NULL or non-numeric text); throws 1000
  // "Invalid scalar query" when there is no row or no column.
  int execScalar(const char16_t* szSQL);
  bool tableExists(const char16_t* szTable);

  sqlite3_int64 lastRowId();
  // Writes `size` bytes from `data` into the blob of `column` in row `row` of `table`, from its
  // start; the blob must be that long already (a zeroblob inserted first). SQLite then takes the
  // bytes page by page instead of a whole copy of them bound to a statement and another built into
  // its record.
  void writeBlob(const char* table, const char* column, sqlite3_int64 row, const void* data,
                 int size);
  void setBusyTimeout(int nMillisecs);
  // True while a transaction (BEGIN or an outer SAVEPOINT) is open on this connection.
  bool isInTransaction() const;

  // Process-wide: how open() installs busy handling, and the sleep of the sleep-and-retry form
  // (null restores the real sleep).
  static void SetBusyPolicy(BusyPolicy policy);
  static BusyPolicy GetBusyPolicy();
  static void SetBusySleep(BusySleep sleep);

 private:
  static int BusyCallback(void* context, int count);
  void checkDB() const;
  sqlite3_stmt* compile(const char16_t* szSQL);

  sqlite3* m_pDB = nullptr;
  int m_nBusyTimeoutMs = kBusyTimeoutMs;
  int m_nBusyRetrySleepMs = 5000;
  int m_nBusyRetryLimit = 20;
};

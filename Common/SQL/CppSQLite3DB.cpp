#include "Common/SQL/CppSQLite3DB.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "Common/SQL/CppSQLite3Exception.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/PrivateFiles.h"

namespace {

const char16_t* DatabaseMessage(sqlite3* db) {
  return static_cast<const char16_t*>(sqlite3_errmsg16(db));
}

std::atomic<CppSQLite3DB::BusyPolicy> g_busyPolicy{CppSQLite3DB::BusyPolicy::SleepAndRetry};

std::mutex g_busySleepMutex;  // guards g_busySleep
CppSQLite3DB::BusySleep g_busySleep;

void Sleep(int milliseconds) {
  CppSQLite3DB::BusySleep sleep;
  {
    std::lock_guard lock(g_busySleepMutex);
    sleep = g_busySleep;
  }
  if (sleep) {
    sleep(milliseconds);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

// atoi's reading: blanks, an optional sign, digits up to the first other character.
int ParseLeadingInt(const char16_t* text) {
  if (!text) return 0;
  while (*text == u' ' || (*text >= u'\t' && *text <= u'\r')) ++text;
  bool negative = false;
  if (*text == u'+' || *text == u'-') negative = (*text++ == u'-');
  long long value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    if (value < (1LL << 32)) value = value * 10 + (*text - u'0');
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

CppSQLite3DB::CppSQLite3DB() = default;

CppSQLite3DB::~CppSQLite3DB() {
  try {
    close();
  } catch (const CppSQLite3Exception&) {
  }
}

void CppSQLite3DB::SetBusyPolicy(BusyPolicy policy) { g_busyPolicy = policy; }

CppSQLite3DB::BusyPolicy CppSQLite3DB::GetBusyPolicy() { return g_busyPolicy; }

void CppSQLite3DB::SetBusySleep(BusySleep sleep) {
  std::lock_guard lock(g_busySleepMutex);
  g_busySleep = std::move(sleep);
}

int CppSQLite3DB::BusyCallback(void* context, int count) {
  const auto* self = static_cast<const CppSQLite3DB*>(context);
  Sleep(self->m_nBusyRetrySleepMs);
  return count < self->m_nBusyRetryLimit ? 1 : 0;
}

void CppSQLite3DB::open(const char16_t* szFile) {
  close();
  sqlite3* db = nullptr;
  // The system's paths are Windows-shaped ("...\Data\1"): SQLite must open the file that every
  // other part of the system finds under the same path, not a name with backslashes in it. The
  // empty name (a temporary database) and ":memory:" are SQLite's own.
  const std::u16string_view name(szFile ? szFile : u"");
  const bool bOnDisk = !name.empty() && name != u":memory:";
  const CString path =
      bOnDisk ? platform::FromFsPath(platform::ToFsPath(name)) : CString(std::u16string(name));
  // Archive files and "conf" hold mail and keys: a new file is the owner's alone, and SQLite's
  // journal files copy that mode. When this fails, SQLite's own open reports why.
  if (bOnDisk) platform::CreatePrivateFileIfMissing(platform::ToFsPath(name));
  const int rc = sqlite3_open16(path.GetString(), &db);
  if (rc != SQLITE_OK) {
    const CppSQLite3Exception error(rc, db ? DatabaseMessage(db) : nullptr);
    sqlite3_close(db);  // a failed open still allocates a handle
    throw error;
  }
  m_pDB = db;
  if (g_busyPolicy == BusyPolicy::SleepAndRetry) {
    sqlite3_busy_handler(m_pDB, &CppSQLite3DB::BusyCallback, this);
  } else {
    setBusyTimeout(m_nBusyTimeoutMs);
  }
}

void CppSQLite3DB::close() {
  if (!m_pDB) return;
  const int rc = sqlite3_close(m_pDB);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, DatabaseMessage(m_pDB));
  m_pDB = nullptr;
}

CppSQLite3Statement CppSQLite3DB::compileStatement(const char16_t* szSQL) {
  checkDB();
  return CppSQLite3Statement(m_pDB, compile(szSQL));
}

int CppSQLite3DB::execDML(const char16_t* szSQL) {
  checkDB();
  for (;;) {
    sqlite3_stmt* vm = compile(szSQL);
    const int stepResult = sqlite3_step(vm);
    const int finalizeResult = sqlite3_finalize(vm);
    if (finalizeResult == SQLITE_SCHEMA) continue;  // compiled against an outdated schema
    if (stepResult == SQLITE_DONE || stepResult == SQLITE_ROW) {
      if (finalizeResult != SQLITE_OK) {
        throw CppSQLite3Exception(finalizeResult, DatabaseMessage(m_pDB));
      }
      return finalizeResult;
    }
    // Every failed step is thrown, whatever code it carries: a commit refused with SQLITE_BUSY
    // leaves the transaction open, and the caller must know that its rows are not yet stored.
    throw CppSQLite3Exception(finalizeResult != SQLITE_OK ? finalizeResult : stepResult,
                              DatabaseMessage(m_pDB));
  }
}

CppSQLite3Query CppSQLite3DB::execQuery(const char16_t* szSQL) {
  checkDB();
  for (;;) {
    sqlite3_stmt* vm = compile(szSQL);
    const int rc = sqlite3_step(vm);
    if (rc == SQLITE_DONE) return CppSQLite3Query(m_pDB, vm, true, true);
    if (rc == SQLITE_ROW) return CppSQLite3Query(m_pDB, vm, false, true);
    const int finalizeResult = sqlite3_finalize(vm);
    if (finalizeResult == SQLITE_SCHEMA) continue;
    throw CppSQLite3Exception(finalizeResult != SQLITE_OK ? finalizeResult : rc,
                              DatabaseMessage(m_pDB));
  }
}

int CppSQLite3DB::execScalar(const char16_t* szSQL) {
  CppSQLite3Query query = execQuery(szSQL);
  if (query.eof() || query.numFields() < 1) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, u"Invalid scalar query");
  }
  return ParseLeadingInt(query.fieldValue(0));
}

bool CppSQLite3DB::tableExists(const char16_t* szTable) {
  CppSQLite3Statement statement =
      compileStatement(u"select count(*) from sqlite_master where type='table' and name=?");
  statement.bind(1, szTable);
  CppSQLite3Query query = statement.execQuery();
  return !query.eof() && ParseLeadingInt(query.fieldValue(0)) > 0;
}

sqlite3_int64 CppSQLite3DB::lastRowId() {
  checkDB();
  return sqlite3_last_insert_rowid(m_pDB);
}

void CppSQLite3DB::writeBlob(const char* table, const char* column, sqlite3_int64 row,
                             const void* data, int size) {
  checkDB();
  sqlite3_blob* blob = nullptr;
  int rc = sqlite3_blob_open(m_pDB, "main", table, column, row, 1, &blob);
  if (rc == SQLITE_OK) rc = sqlite3_blob_write(blob, data, size, 0);
  // Closed whatever happened; the first failure is the one told.
  const int closed = sqlite3_blob_close(blob);
  if (rc == SQLITE_OK) rc = closed;
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, DatabaseMessage(m_pDB));
}

void CppSQLite3DB::setBusyTimeout(int nMillisecs) {
  m_nBusyTimeoutMs = nMillisecs;
  if (m_pDB) sqlite3_busy_timeout(m_pDB, m_nBusyTimeoutMs);
}

bool CppSQLite3DB::isInTransaction() const {
  return m_pDB != nullptr && sqlite3_get_autocommit(m_pDB) == 0;
}

void CppSQLite3DB::checkDB() const {
  if (!m_pDB) throw CppSQLite3Exception(CPPSQLITE_ERROR, u"Database not open");
}

sqlite3_stmt* CppSQLite3DB::compile(const char16_t* szSQL) {
  checkDB();
  sqlite3_stmt* vm = nullptr;
  // The legacy form on purpose: its step reports SQLITE_ERROR and leaves the specific code to
  // reset and finalize, which is what every caller above expects.
  const int rc = sqlite3_prepare16(m_pDB, szSQL, -1, &vm, nullptr);
  if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, DatabaseMessage(m_pDB));
  if (!vm) throw CppSQLite3Exception(CPPSQLITE_ERROR, u"Empty statement");
  return vm;
}

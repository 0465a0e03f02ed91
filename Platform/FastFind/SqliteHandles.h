// RAII holders for the SQLite handles of the full-text index engine stand-in (sqlite3,
// sqlite3_stmt). Holds nothing else.
#pragma once

#include <sqlite3.h>

#include <memory>

namespace fastfind {

struct SqliteClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct SqliteFinalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

using SqliteHandle = std::unique_ptr<sqlite3, SqliteClose>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, SqliteFinalize>;

}  // namespace fastfind

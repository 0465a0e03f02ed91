/*
 * Translates a query into an FTS5 expression, then reads matching documents in chunks and reports
 * them through the callback. Each chunk is copied to memory and its statement reset before the
 * callback runs, and the last document number of one chunk is where the next begins.
 */
#include "Platform/FastFind/FastFindSearch.h"

#include <optional>
#include <string>
#include <vector>

#include "Platform/FastFind/FastFindIndexFile.h"
#include "Platform/FastFind/FastFindQuery.h"

namespace fastfind {

namespace {

constexpr int kChunkSize = 256;

// The key is a copy because SQLite's column text does not outlive the next step or reset, and the
// callback runs after both.
struct Hit {
  sqlite3_int64 docid;
  std::u16string key;
};

}  // namespace

int Search(const std::filesystem::path& file, std::u16string_view query,
           BW_FASTFIND_CALLBACK callback, void* userData) {
  // Translation comes before opening, so a query with too many tokens gets -2 even where there is
  // no index file.
  const std::optional<std::string> translated = TranslateQuery(query);
  if (!translated) return BW_FF_INVALID_ARG;
  const std::string& expression = *translated;
  SqliteHandle db = OpenForReading(file);
  if (!db) return BW_FF_FAILED;
  if (expression.empty()) return BW_FF_OK;  // nothing to look for: no hits

  // Documents come in the order they were added (rowid order), which FTS5 delivers without
  // sorting; a chunk resumes behind the last document of the one before.
  StatementHandle select = Prepare(db.get(),
                                   "SELECT f.rowid, d.dbrow FROM ftext AS f"
                                   " JOIN docs AS d ON d.docid = f.rowid"
                                   " WHERE ftext MATCH ?1 AND f.rowid > ?2"
                                   " ORDER BY f.rowid LIMIT ?3");
  if (!select) return BW_FF_FAILED;
  sqlite3_bind_text(select.get(), 1, expression.data(), static_cast<int>(expression.size()),
                    SQLITE_TRANSIENT);
  // Bindings survive sqlite3_reset, so the expression and limit are bound once and only ?2 changes
  // per chunk.
  sqlite3_bind_int(select.get(), 3, kChunkSize);

  sqlite3_int64 last = 0;
  int hitNumber = 0;
  std::vector<Hit> chunk;
  for (;;) {
    chunk.clear();
    sqlite3_bind_int64(select.get(), 2, last);
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
      // Text is fetched before its size so that the byte count is that of the UTF-16 form: 6 bytes
      // make 3 units.
      const auto* key = static_cast<const char16_t*>(sqlite3_column_text16(select.get(), 1));
      const int bytes = sqlite3_column_bytes16(select.get(), 1);
      chunk.push_back({sqlite3_column_int64(select.get(), 0),
                       std::u16string(key ? key : u"", key ? bytes / sizeof(char16_t) : 0)});
    }
    sqlite3_reset(select.get());  // ends the read transaction before any hit is handed over
    if (rc != SQLITE_DONE) return BW_FF_FAILED;
    for (const Hit& hit : chunk) {
      // Numbering runs on across chunks: the second chunk starts at hit 257.
      const int answer =
          callback(++hitNumber, static_cast<int>(hit.docid), 0, hit.key.c_str(), userData);
      if (answer == BW_FF_CALLBACK_STOP) return BW_FF_OK;
      if (answer != BW_FF_CALLBACK_CONTINUE) return BW_FF_FAILED;
    }
    // A short chunk is the last: 300 matches come as 256 and 44. Exactly 256 need a second, empty
    // read to end.
    if (chunk.size() < static_cast<size_t>(kChunkSize)) return BW_FF_OK;
    last = chunk.back().docid;
  }
}

}  // namespace fastfind

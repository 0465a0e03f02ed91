#include "Platform/FastFind/FastFindDeletion.h"

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "Platform/FastFind/FastFind.h"
#include "Platform/FastFind/FastFindIndexFile.h"
#include "Platform/FastFind/FastFindPackedText.h"

namespace fastfind {

namespace {

int BindKey(sqlite3_stmt* statement, std::u16string_view key) {
  return sqlite3_bind_text16(statement, 1, key.data(),
                             static_cast<int>(key.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
}

bool StepDone(sqlite3_stmt* statement) {
  const bool done = sqlite3_step(statement) == SQLITE_DONE;
  sqlite3_reset(statement);
  return done;
}

// StoredText: FTS5 finds the words of a document in the text it stores.
bool RemoveStoredText(sqlite3* db, std::u16string_view key) {
  StatementHandle removeText =
      Prepare(db, "DELETE FROM ftext WHERE rowid IN (SELECT docid FROM docs WHERE dbrow = ?1)");
  return removeText && BindKey(removeText.get(), key) == SQLITE_OK && StepDone(removeText.get());
}

// PackedText: the index keeps no text, so each document's words are handed back to FTS5 with
// its 'delete' command, exactly as they were added. A packed text that does not unpack stops
// the deletion: words given wrongly would damage the index.
bool RemovePackedText(sqlite3* db, std::u16string_view key) {
  StatementHandle select = Prepare(db, "SELECT docid, words FROM docs WHERE dbrow = ?1");
  StatementHandle removeText =
      Prepare(db, "INSERT INTO ftext(ftext, rowid, body) VALUES('delete', ?1, ?2)");
  if (!select || !removeText || BindKey(select.get(), key) != SQLITE_OK) return false;
  struct Document {
    sqlite3_int64 docid;
    std::string text;  // UTF-8, as it was added
  };
  std::vector<Document> documents;
  int rc;
  while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
    const std::optional<std::string> text =
        UnpackText(sqlite3_column_blob(select.get(), 1),
                   static_cast<size_t>(sqlite3_column_bytes(select.get(), 1)));
    if (!text) return false;
    documents.push_back({sqlite3_column_int64(select.get(), 0), *text});
  }
  sqlite3_reset(select.get());
  if (rc != SQLITE_DONE) return false;
  for (const Document& document : documents) {
    const bool ok =
        sqlite3_bind_int64(removeText.get(), 1, document.docid) == SQLITE_OK &&
        sqlite3_bind_text(removeText.get(), 2, document.text.data(),
                          static_cast<int>(document.text.size()), SQLITE_STATIC) == SQLITE_OK &&
        StepDone(removeText.get());
    sqlite3_clear_bindings(removeText.get());
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool RemoveDocumentsOfKey(sqlite3* db, Layout layout, std::u16string_view key) {
  StatementHandle removeDocs = Prepare(db, "DELETE FROM docs WHERE dbrow = ?1");
  if (!removeDocs || BindKey(removeDocs.get(), key) != SQLITE_OK) return false;
  const bool removed =
      layout == Layout::PackedText ? RemovePackedText(db, key) : RemoveStoredText(db, key);
  return removed && StepDone(removeDocs.get());
}

int DeleteDocuments(const std::filesystem::path& file, std::u16string_view key) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return BW_FF_OK;  // no index, nothing to remove
  // Opening for writing may make the tables, never empties them: a deletion that meets an index
  // file without tables has nothing to remove either.
  Layout layout = Layout::PackedText;
  SqliteHandle db = OpenForWriting(file, false, &layout);
  if (!db) return BW_FF_FAILED;
  // IMMEDIATE: the words to remove are read under the write lock, so no writer comes between.
  if (!Exec(db.get(), "BEGIN IMMEDIATE")) return BW_FF_FAILED;
  if (!RemoveDocumentsOfKey(db.get(), layout, key) || !Exec(db.get(), "COMMIT")) {
    Exec(db.get(), "ROLLBACK");
    return BW_FF_FAILED;
  }
  return BW_FF_OK;
}

}  // namespace fastfind

#include "Platform/FastFind/CFastFindWriter.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/FastFind/FastFind.h"
#include "Platform/FastFind/FastFindDeletion.h"
#include "Platform/FastFind/FastFindIndexFile.h"
#include "Platform/FastFind/FastFindPackedText.h"
#include "Platform/Win32/TextConversion.h"

namespace fastfind {

namespace {

constexpr std::u16string_view kKeyField = u"DB.ROW";

// Binds UTF-16 text in the machine's byte order; SQLite copies it.
int BindText16(sqlite3_stmt* statement, int index, std::u16string_view text) {
  return sqlite3_bind_text16(statement, index, text.data(),
                             static_cast<int>(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
}

// Runs a statement that returns no rows and makes it reusable.
bool StepDone(sqlite3_stmt* statement) {
  const int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return rc == SQLITE_DONE;
}

}  // namespace

CFastFindWriter::CFastFindWriter(SqliteHandle db, Layout layout)
    : m_db(std::move(db)), m_layout(layout) {}

std::unique_ptr<CFastFindWriter> CFastFindWriter::Open(const std::filesystem::path& file,
                                                       bool fresh) {
  Layout layout = Layout::PackedText;
  SqliteHandle db = OpenForWriting(file, fresh, &layout);
  if (!db) return nullptr;
  std::unique_ptr<CFastFindWriter> writer(new CFastFindWriter(std::move(db), layout));
  writer->m_insertDoc =
      Prepare(writer->m_db.get(), layout == Layout::PackedText
                                      ? "INSERT INTO docs(dbrow, words) VALUES(?1, ?2)"
                                      : "INSERT INTO docs(dbrow) VALUES(?1)");
  writer->m_insertText =
      Prepare(writer->m_db.get(), "INSERT INTO ftext(rowid, body) VALUES(?1, ?2)");
  writer->m_findKey = Prepare(writer->m_db.get(), "SELECT 1 FROM docs WHERE dbrow = ?1 LIMIT 1");
  if (!writer->m_insertDoc || !writer->m_insertText || !writer->m_findKey) return nullptr;
  return writer;
}

int CFastFindWriter::Add(const char16_t* const* names, const char16_t* const* values,
                         const int* flags) {
  if (!names || !values || !flags) return BW_FF_INVALID_ARG;
  // What comes after the index file dropped the batch would otherwise be committed on its own.
  if (m_batchLost) return BW_FF_FAILED;
  std::u16string_view key;
  bool hasKey = false;
  bool uniqueKey = false;
  std::u16string text;
  for (size_t i = 0; names[i]; ++i) {
    const std::u16string_view value = values[i] ? values[i] : u"";
    if (kKeyField == names[i]) {
      key = value;
      hasKey = true;
      uniqueKey = (flags[i] & BW_FF_FIELD_UNIQUE_KEY) != 0;
    }
    if (flags[i] & BW_FF_FIELD_SEARCHABLE) {
      // A line break between fields, so that no phrase runs from one field into the next.
      if (!text.empty()) text += u'\n';
      text += value;
    }
  }
  if (!hasKey || key.empty()) return BW_FF_INVALID_ARG;
  // PackedText: the full-text table gets the very UTF-8 bytes that are packed, so that a
  // deletion hands it back exactly the words it indexed.
  std::string utf8;
  std::vector<unsigned char> packed;
  if (m_layout == Layout::PackedText) {
    utf8 = platform::Utf16ToUtf8(text);
    packed = PackText(utf8);
    if (packed.empty()) return BW_FF_FAILED;
  }

  sqlite3* db = m_db.get();
  // In a batch the document has a savepoint of its own, so that its failure undoes only it.
  const char* begin = m_inBatch ? "SAVEPOINT document" : "BEGIN IMMEDIATE";
  const char* end = m_inBatch ? "RELEASE document" : "COMMIT";
  if (!Exec(db, begin)) return BW_FF_FAILED;
  bool ok = !uniqueKey || RemoveEarlierDocuments(key);
  ok = ok && BindText16(m_insertDoc.get(), 1, key) == SQLITE_OK;
  if (ok && m_layout == Layout::PackedText)
    ok = sqlite3_bind_blob(m_insertDoc.get(), 2, packed.data(), static_cast<int>(packed.size()),
                           SQLITE_STATIC) == SQLITE_OK;
  ok = ok && StepDone(m_insertDoc.get());
  if (ok) {
    const sqlite3_int64 docid = sqlite3_last_insert_rowid(db);
    const int bound = m_layout == Layout::PackedText
                          ? sqlite3_bind_text(m_insertText.get(), 2, utf8.data(),
                                              static_cast<int>(utf8.size()), SQLITE_STATIC)
                          : BindText16(m_insertText.get(), 2, text);
    ok = sqlite3_bind_int64(m_insertText.get(), 1, docid) == SQLITE_OK && bound == SQLITE_OK &&
         StepDone(m_insertText.get());
  }
  if (!ok || !Exec(db, end)) {
    // A statement that failed before its step still holds the bindings; none may outlive here.
    sqlite3_reset(m_insertDoc.get());
    sqlite3_clear_bindings(m_insertDoc.get());
    sqlite3_reset(m_insertText.get());
    sqlite3_clear_bindings(m_insertText.get());
    if (m_inBatch) {
      Exec(db, "ROLLBACK TO document");
      Exec(db, "RELEASE document");
      // SQLite may have ended the whole transaction by itself (a full disk): the batch is gone,
      // and stays so until its commit or roll-back says so. A read puts the file back from its
      // journal at once (it needs no room), so that searchers never meet a hot journal they
      // cannot roll back themselves.
      if (sqlite3_get_autocommit(db)) {
        m_batchLost = true;
        Exec(db, "SELECT count(*) FROM sqlite_schema");
      }
    } else {
      Exec(db, "ROLLBACK");
    }
    return BW_FF_FAILED;
  }
  return BW_FF_OK;
}

bool CFastFindWriter::RemoveEarlierDocuments(std::u16string_view key) {
  sqlite3_stmt* find = m_findKey.get();
  const bool bound = BindText16(find, 1, key) == SQLITE_OK;
  const int rc = bound ? sqlite3_step(find) : SQLITE_ERROR;
  sqlite3_reset(find);
  sqlite3_clear_bindings(find);
  if (rc == SQLITE_DONE) return true;  // the usual case: a key not seen before
  return rc == SQLITE_ROW && RemoveDocumentsOfKey(m_db.get(), m_layout, key);
}

CFastFindWriter::~CFastFindWriter() {
  if (m_inBatch) RollbackBatch();
}

int CFastFindWriter::BeginBatch() {
  if (m_inBatch) return BW_FF_INVALID_ARG;
  if (!Exec(m_db.get(), "BEGIN IMMEDIATE")) return BW_FF_FAILED;
  m_inBatch = true;
  m_batchLost = false;
  return BW_FF_OK;
}

int CFastFindWriter::CommitBatch() {
  if (!m_inBatch) return BW_FF_INVALID_ARG;
  m_inBatch = false;
  sqlite3* db = m_db.get();
  if (std::exchange(m_batchLost, false)) return BW_FF_FAILED;
  if (sqlite3_get_autocommit(db)) return BW_FF_FAILED;  // SQLite already rolled it back
  if (Exec(db, "COMMIT")) return BW_FF_OK;
  Exec(db, "ROLLBACK");
  return BW_FF_FAILED;
}

int CFastFindWriter::RollbackBatch() {
  if (!m_inBatch) return BW_FF_INVALID_ARG;
  m_inBatch = false;
  m_batchLost = false;
  sqlite3* db = m_db.get();
  if (!sqlite3_get_autocommit(db)) Exec(db, "ROLLBACK");
  return BW_FF_OK;
}

int CFastFindWriter::Optimize() {
  sqlite3* db = m_db.get();
  if (!Exec(db, "BEGIN IMMEDIATE")) return BW_FF_FAILED;
  if (!Exec(db, "INSERT INTO ftext(ftext) VALUES('optimize')") || !Exec(db, "COMMIT")) {
    Exec(db, "ROLLBACK");
    return BW_FF_FAILED;
  }
  return BW_FF_OK;
}

}  // namespace fastfind

/*
 * Reads an archive's SQLite files, its search index and the stamps on MAPI objects directly,
 * without going through the add-in's own storage classes. ReadArchiveRows takes its files from
 * ArchiveDatabases and opens each one in turn, while KeyRowCount opens the one file beside them
 * that holds the keys. The databases are opened read-only, so looking at an archive creates no
 * file. Nothing is kept between calls: handles and MAPI buffers are released before returning, and
 * results are copies.
 */
#include "tests/TamberAddIn/ArchiveReadBack.h"

#include <sqlite3.h>

#include "Platform/FastFind/FastFind.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiUtil.h"

namespace tamber::test {

namespace {
// A MAPI named property is identified by set and name together, so the same name under another
// GUID would be a different property.
constexpr GUID kTamberSet = {
    0x6CE91986, 0xB3C4, 0x2E2C, {0xD5, 0x1E, 0x04, 0x4D, 0x4B, 0x0E, 0xF4, 0x86}};
}  // namespace

std::vector<std::filesystem::path> ArchiveDatabases(const std::filesystem::path& archive) {
  std::vector<std::filesystem::path> files;
  if (archive.empty() || !std::filesystem::exists(archive / "Data")) return files;
  for (const auto& entry : std::filesystem::directory_iterator(archive / "Data")) {
    const std::string name = entry.path().filename().string();
    // Digits only: "12" is taken, while "conf", "GUID.dat" and "Batch.jnl" in the same folder are
    // not. Directory iteration has no set order, so callers must not expect 1 before 2.
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
      files.push_back(entry.path());
  }
  return files;
}

std::vector<ArchivedRow> ReadArchiveRows(const std::filesystem::path& archive, bool withData) {
  std::vector<ArchivedRow> rows;
  // The inner join leaves out a message that has no row in TBWMessagesData, so the count with
  // containers can be lower than without.
  const char* sql = withData ? "select m.MessageID, m.Subject, m.Flags, d.MessageData from "
                               "TBWMessages m join TBWMessagesData d on d.MessageID = m.MessageID"
                             : "select MessageID, Subject, Flags from TBWMessages";
  for (const auto& file : ArchiveDatabases(archive)) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* statement = nullptr;
      sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
      while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        ArchivedRow row;
        row.file = std::stoi(file.filename().string());
        row.id = sqlite3_column_int64(statement, 0);
        // SQLite's pointer lasts only until the next step or finalize, hence the copy; a NULL
        // subject becomes empty text.
        const auto* subject = static_cast<const char16_t*>(sqlite3_column_text16(statement, 1));
        row.subject = subject ? subject : u"";
        row.flags = sqlite3_column_int(statement, 2);
        if (withData) {
          row.data.assign(static_cast<const char*>(sqlite3_column_blob(statement, 3)),
                          static_cast<size_t>(sqlite3_column_bytes(statement, 3)));
        }
        rows.push_back(std::move(row));
      }
      sqlite3_finalize(statement);
    }
    // SQLite usually hands back a handle even when opening fails, so the close stands outside the
    // success branch.
    sqlite3_close(db);
  }
  return rows;
}

int KeyRowCount(const std::filesystem::path& archive) {
  const std::filesystem::path conf = archive / "Data" / "conf";
  if (!std::filesystem::exists(conf)) return -1;
  // Stays -1 unless the count is actually read, which keeps a failed read apart from a table with
  // 0 rows.
  int count = -1;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(conf.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "select count(*) from TBWEncTable", -1, &statement, nullptr);
    if (statement && sqlite3_step(statement) == SQLITE_ROW) {
      count = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return count;
}

std::vector<std::u16string> IndexHits(const std::filesystem::path& archive, const char16_t* query) {
  std::vector<std::u16string> hits;
  BW_FastFindSearch(
      archive.string().c_str(), query,
      [](int, int, int, const char16_t* hit, void* user) {
        // The lambda captures nothing, so the result vector reaches it through the user pointer.
        static_cast<std::vector<std::u16string>*>(user)->emplace_back(hit);
        return 1;
      },
      &hits);
  return hits;
}

std::u16string NamedText(IMAPIProp* object, const char16_t* name) {
  // MAPINAMEID wants a writable string pointer, so the name is copied into a local that outlives
  // the lookup.
  std::u16string text = name;
  MAPINAMEID id{const_cast<GUID*>(&kTamberSet), MNID_STRING, {}};
  id.Kind.lpwstrName = text.data();
  LPMAPINAMEID ids[] = {&id};
  LPSPropTagArray tags = nullptr;
  // With MAPI_CREATE an unknown name is given an identifier too; an absent stamp then shows up at
  // the property read below.
  if (FAILED(object->GetIDsFromNames(1, ids, MAPI_CREATE, &tags)) || !tags) return {};
  // The lookup yields an identifier without a usable type, so the Unicode type is set before
  // reading.
  const ULONG tag = CHANGE_PROP_TYPE(tags->aulPropTag[0], PT_UNICODE);
  MAPIFreeBuffer(tags);
  LPSPropValue value = nullptr;
  std::u16string result;
  if (SUCCEEDED(HrGetOneProp(object, tag, &value)) && PROP_TYPE(value->ulPropTag) == PT_UNICODE)
    result = value->Value.lpszW;
  MAPIFreeBuffer(value);
  return result;
}

}  // namespace tamber::test

// Reading a converted archive back.
#include "tests/Migrator/ConvertedArchive.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

#include "Common/SQL/CSQL.h"
#include "Platform/FastFind/FastFind.h"
#include "Platform/Win32/GlobalMemory.h"

namespace tamber::test {

namespace fs = std::filesystem;

namespace {

// SQL NULL makes sqlite3_column_text16 return null, which must not reach the string constructor,
// so NULL and empty text both come back empty. The copy is needed because SQLite's pointer dies
// with the next step or finalize.
std::u16string Text16(sqlite3_stmt* statement, int column) {
  const void* text = sqlite3_column_text16(statement, column);
  return text ? std::u16string(static_cast<const char16_t*>(text)) : std::u16string();
}

// count(*) yields one row even for a message without attachments, so 0 means none and -1 means the
// query itself did not run, for example because the table is absent.
int AttachmentRows(sqlite3* db, std::int64_t id) {
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "select count(*) from TBWAttachments where MessageID = ?", -1, &statement,
                     nullptr);
  sqlite3_bind_int64(statement, 1, id);
  const int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
  sqlite3_finalize(statement);
  return count;
}

}  // namespace

std::vector<std::string> DatabaseFiles(const fs::path& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  // With the error code, a missing Data folder gives an empty list instead of an exception.
  for (const auto& entry : fs::directory_iterator(folder / "Data", ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit)) files.push_back(name);
  }
  // Sorted by number, since text order would put "10" before "2".
  std::sort(files.begin(), files.end(),
            [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
  return files;
}

std::vector<ConvertedRow> ReadConvertedArchive(const fs::path& folder, const std::u16string& key) {
  std::vector<ConvertedRow> rows;
  for (const std::string& file : DatabaseFiles(folder)) {
    const fs::path path = folder / "Data" / file;
    sqlite3* db = nullptr;
    // SQLite usually hands out a handle even when opening fails, so it is closed before the throw.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      throw std::runtime_error("cannot open " + path.string());
    }
    // The file is open twice: the plain connection reads the columns, CSQL extracts the message.
    CSQL reader;
    if (!reader.OpenDBForRead(path.u16string().c_str())) {
      sqlite3_close(db);
      throw std::runtime_error("CSQL cannot open " + path.string());
    }
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "select MessageID, Sender, MailTo, Subject, BodySummary, FolderPath, "
                       "MessageDT, EntryDT, Flags, MessageSize from TBWMessages order by MessageID",
                       -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      ConvertedRow row;
      row.file = file;
      row.id = sqlite3_column_int64(statement, 0);
      row.sender = Text16(statement, 1);
      row.mailTo = Text16(statement, 2);
      row.subject = Text16(statement, 3);
      row.summary = Text16(statement, 4);
      row.folderPath = Text16(statement, 5);
      // SQLite integers are signed 64-bit; the cast restores the unsigned time.
      row.messageDT = static_cast<std::uint64_t>(sqlite3_column_int64(statement, 6));
      row.entryDT = static_cast<std::uint64_t>(sqlite3_column_int64(statement, 7));
      row.flags = sqlite3_column_int(statement, 8);
      row.messageSize = sqlite3_column_int(statement, 9);
      row.attachmentRows = AttachmentRows(db, row.id);
      HGLOBAL block = nullptr;
      // A failed extraction does not end the read: the row is still returned, with its result code
      // and an empty msg.
      row.readResult = reader.GetMsgDataBin(row.id, &block, key.c_str());
      if (row.readResult == 1 && block) {
        const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
        // The length comes from the block, not from the MessageSize column, so a test can compare
        // the two.
        row.msg.assign(bytes, bytes + GlobalSize(block));
        GlobalUnlock(block);
      }
      if (block) GlobalFree(block);
      rows.push_back(std::move(row));
    }
    // The statement goes first, because sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(statement);
    reader.CloseReadDB();
    sqlite3_close(db);
  }
  return rows;
}

std::vector<std::u16string> SearchIndex(const fs::path& folder, const std::u16string& query) {
  std::vector<std::u16string> hits;
  // The lambda captures nothing, so it can serve as a plain callback; the list travels through the
  // user pointer, and the continue code asks for the next hit.
  BW_FastFindSearch(
      folder.c_str(), query.c_str(),
      [](int, int, int, const char16_t* hit, void* user) {
        static_cast<std::vector<std::u16string>*>(user)->push_back(hit);
        return static_cast<int>(BW_FF_CALLBACK_CONTINUE);
      },
      &hits);
  return hits;
}

}  // namespace tamber::test

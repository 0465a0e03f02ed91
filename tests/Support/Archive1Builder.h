// Writes archives of the version-1 layout for tests and benchmarks, since nothing in the system
// writes them any more: under an archive root (the archive location joined with DOMAIN\user),
// the full-text index directly in the root, and in its folder "Data" the numbered archive
// databases "1", "2", ... (TBWVersioning with "1.00", TBWMessages holding each stored message),
// the configuration database "conf" (version and password history) and "GUID.dat".
//
// A message is stored as its ".msg" bytes, or zipped: a one-entry ZIP container, encrypted with
// the archive password of the time (WinZip AES-256) when the message is secured. Deleted messages
// keep their row (Deleted 1, no data) and their index entry, as the version-1 archiver left them.
// The tables are written with plain SQL, independent of the classes that read them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct sqlite3;

namespace tamber::test {

struct Archive1Message {
  int database = 1;  // the numbered file that receives the row
  std::u16string sender = u"Ann Example";
  std::u16string senderMail = u"ann@example.org";
  std::u16string mailTo = u"Bob Example";
  std::u16string subject = u"Hello";
  std::u16string body = u"";  // indexed only
  std::u16string folderPath = u"\\Inbox";
  std::uint64_t messageDT = 0;  // FILETIME, UTC
  std::uint64_t entryDT = 0;
  bool zipped = true;
  bool secured = false;         // needs zipped; encrypted with |password|
  std::u16string password;      // the archive password of the time
  std::int64_t passwordID = 0;  // TBWPasswordsHistory row of that password
  bool hasAttachments = false;
  bool deleted = false;
  std::vector<std::uint8_t> msg;  // the message's ".msg" bytes
};

class Archive1Builder {
 public:
  // Creates the root and its "Data" folder, "conf" with its "1.00" row, "GUID.dat" and a new
  // index. Throws std::runtime_error on any failure, as every member does.
  explicit Archive1Builder(std::filesystem::path root);
  ~Archive1Builder();
  Archive1Builder(const Archive1Builder&) = delete;
  Archive1Builder& operator=(const Archive1Builder&) = delete;

  // A TBWPasswordsHistory row; its RowID.
  std::int64_t AddPassword(const std::u16string& fullUserName, const std::u16string& hint,
                           std::uint64_t dateOfChange);
  // The row and its index entry; the row's MessageID. Database files up to |m.database| are
  // created as needed.
  std::int64_t Add(const Archive1Message& m);
  // Commits the rows of many Add calls at once (benchmarks); Add alone commits each row.
  void BeginBatch();
  void EndBatch();
  // Closes the databases and the index; the destructor does it too.
  void Finish();

  const std::filesystem::path& Root() const { return m_root; }
  std::filesystem::path DataFolder() const { return m_root / "Data"; }
  std::filesystem::path Database(int number) const;

  // A container as the version-1 archiver made it: entry "<name>" holding |msg|.
  static std::vector<std::uint8_t> MakeContainer(const std::vector<std::uint8_t>& msg,
                                                 const std::u16string& entryName,
                                                 const std::u16string& password);

 private:
  sqlite3* Db(int number);

  std::filesystem::path m_root;
  std::map<int, sqlite3*> m_dbs;
  void* m_pIndexWriter = nullptr;
  bool m_bBatch = false;
};

}  // namespace tamber::test

// Reads an archive of the current layout back the way its readers do: every row of the numbered
// databases with its columns, its message extracted through CSQL with the archive key, its
// attachment rows; and index searches by DB.ROW.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tamber::test {

struct ConvertedRow {
  std::string file;  // the database file's name
  std::int64_t id = 0;
  std::u16string sender, mailTo, subject, summary, folderPath;
  std::uint64_t messageDT = 0, entryDT = 0;
  int flags = 0;
  int messageSize = 0;
  int attachmentRows = 0;
  int readResult = 0;             // CSQL::GetMsgDataBin's result with the key given
  std::vector<std::uint8_t> msg;  // the extracted message when readResult is 1
};

// The rows of every numbered database in <folder>\Data, file by file, in row order.
std::vector<ConvertedRow> ReadConvertedArchive(const std::filesystem::path& folder,
                                               const std::u16string& key);
// The numbered database files present in <folder>\Data.
std::vector<std::string> DatabaseFiles(const std::filesystem::path& folder);
// DB.ROW values of the index's hits for |query|.
std::vector<std::u16string> SearchIndex(const std::filesystem::path& folder,
                                        const std::u16string& query);

}  // namespace tamber::test

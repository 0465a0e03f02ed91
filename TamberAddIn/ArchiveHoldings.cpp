// CArchiveHoldings: rows and secured rows of an archive's numbered databases.
#include "TamberAddIn/ArchiveHoldings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Common/SQL/DbFileAccess.h"
#include "Common/SQL/StorageResults.h"
#include "Platform/Win32/FilePath.h"

namespace {

// The inner limit stops at the first row, so the count is 0 or 1 however large the table is.
constexpr const char16_t* kAnyRow = u"select count(*) from ( select 1 from TBWMessages limit 1 );";
// Flags is tested as a bit mask: 17 & 16 gives 16 and matches, 15 & 16 gives 0 and does not.
constexpr const char16_t* kAnySecuredRow =
    u"select count(*) from ( select 1 from TBWMessages where ( Flags & 16 ) <> 0 limit 1 );";
static_assert(TAMBER_FLAG_SECURED == 16, "the query names the secured flag's value");

namespace fs = std::filesystem;

// Numbered databases have all-decimal names; every one counts, also behind a gap in the numbers.
bool IsDatabaseName(const std::string& name) {
  // all_of is true for an empty range, so the empty name needs its own test.
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

CArchiveHoldings::Answer FileRows(const fs::path& file, bool bSecuredOnly,
                                  LOGGER::CBWFuncLog& log) {
  std::error_code ec;
  // Only a size of 0 that was really read ends here; after a failed size query the open below
  // decides.
  if (fs::file_size(file, ec) == 0 && !ec) return CArchiveHoldings::Answer::None;
  const CString path = platform::FromFsPath(file);
  CppSQLite3DB db;
  if (!storage::OpenDatabaseForRead(db, path, log)) return CArchiveHoldings::Answer::Unknown;
  // Stays Unknown when a query below throws, so a read error does not pass for an empty database.
  CArchiveHoldings::Answer answer = CArchiveHoldings::Answer::Unknown;
  try {
    // Asked before the count, which would throw if TBWMessages did not exist.
    if (storage::IsEmptyDatabase(db)) {
      answer = CArchiveHoldings::Answer::None;
    } else {
      answer = db.execScalar(bSecuredOnly ? kAnySecuredRow : kAnyRow) > 0
                   ? CArchiveHoldings::Answer::Some
                   : CArchiveHoldings::Answer::None;
    }
  } catch (const CppSQLite3Exception& error) {
    storage::LogDbException(log, u"the archive database cannot be read", error);
  }
  storage::CloseDatabase(db, log, u"m_DB.close( ) -- exception");
  if (answer == CArchiveHoldings::Answer::Unknown) log.LogFormat(u"%s", path.GetString());
  return answer;
}

}  // namespace

CArchiveHoldings::Answer CArchiveHoldings::Rows(const CString& strArchiveLocation,
                                                bool bSecuredOnly) {
  LOGGER::CBWFuncLog log(u"CArchiveHoldings::Rows");
  const fs::path data = platform::ToFsPath((strArchiveLocation + u"\\Data").str());
  std::error_code ec;
  fs::directory_iterator it(data, ec);
  // No data folder: nothing archived yet.
  if (ec) return ec == std::errc::no_such_file_or_directory ? Answer::None : Answer::Unknown;
  // Some outranks Unknown, which outranks None: files answering None, Unknown, Some give Some,
  // while None, Unknown, None give Unknown.
  Answer answer = Answer::None;
  // A failed increment sets ec and ends the loop, which the final return turns into Unknown.
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!IsDatabaseName(it->path().filename().string()) || !it->is_regular_file(typeError))
      continue;
    const Answer one = FileRows(it->path(), bSecuredOnly, log);
    if (one == Answer::Some) return Answer::Some;
    // The loop goes on, since a later file may still hold a row and settle the answer.
    if (one == Answer::Unknown) answer = Answer::Unknown;
  }
  // A listing cut short may have hidden a database.
  return ec ? Answer::Unknown : answer;
}

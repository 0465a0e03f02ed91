// Private, rolled-back copies of version-1 databases with a hot journal.
#include "Migrator/SourceCopies.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "Common/SQL/CppSQLite3DB.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/PrivateFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kJournalSuffix[] = u"-journal";
constexpr char16_t kCopiesPrefix[] = u"MIG";

struct ConnectionCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

CString ErrorText(const std::error_code& error) { return CString::FromUtf8(error.message()); }

// Copies |from| to |to| (which must not exist), owner-only.
bool CopyPrivately(const fs::path& from, const fs::path& to, CString& strProblem) {
  std::error_code error;
  if (!fs::copy_file(from, to, fs::copy_options::none, error)) {
    strProblem = u"cannot copy " + CString::FromUtf8(from.string()) + u": " + ErrorText(error);
    return false;
  }
  fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                  error);
  return true;
}

// Opens the copy for writing and reads its schema: SQLite finds the hot journal beside it and
// rolls it back into the copy.
bool RollBack(const fs::path& copy, CString& strProblem) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(copy.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  Connection db(raw);  // a failed open still allocates a handle
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db.get(), CppSQLite3DB::kBusyTimeoutMs);
    if (sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
        SQLITE_OK)
      return true;
  }
  strProblem = u"its journal cannot be rolled back: " +
               CString::FromUtf8(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc));
  return false;
}

}  // namespace

CSourceCopies::~CSourceCopies() {
  if (m_strFolder.IsEmpty()) return;
  std::error_code error;
  fs::remove_all(platform::ToFsPath(m_strFolder.str()), error);
}

const CString& CSourceCopies::Folder(CString& strProblem) {
  if (!m_strFolder.IsEmpty()) return m_strFolder;
  const CString strTemp = CUtility::GetTempFolder();
  char16_t szName[MAX_PATH] = {};
  // The unique name is reserved as a file first; the folder takes its place, made 0700 at once
  // (and not at all when another took the name meanwhile).
  if (!strTemp.IsEmpty() && GetTempFileNameW(strTemp.GetString(), kCopiesPrefix, 0, szName) != 0) {
    DeleteFileW(szName);
    if (platform::CreatePrivateFolder(platform::ToFsPath(szName))) m_strFolder = szName;
  }
  if (m_strFolder.IsEmpty()) strProblem = u"no private folder for a copy";
  return m_strFolder;
}

CString CSourceCopies::ReadablePath(const CString& strFile, CString& strProblem) {
  const CString strJournal = strFile + kJournalSuffix;
  if (CUtility::GetFileSize64(strJournal.GetString()) == 0) return strFile;
  const CString& strFolder = Folder(strProblem);
  if (strFolder.IsEmpty()) return CString();
  // The copy keeps the file's name, so that SQLite finds the journal's copy beside it.
  const fs::path source = platform::ToFsPath(strFile.str());
  const fs::path copy = platform::ToFsPath(strFolder.str()) / source.filename();
  const fs::path journal(copy.string() + "-journal");
  if (!CopyPrivately(source, copy, strProblem) ||
      !CopyPrivately(platform::ToFsPath(strJournal.str()), journal, strProblem) ||
      !RollBack(copy, strProblem))
    return CString();
  return platform::FromFsPath(copy);
}

/*
 * Takes one archive from argument check to exit code: names and folders are checked, the key is
 * obtained, live messages become numbered files in a new private folder, and that folder is
 * offered to the add-in and followed until it empties or the request is withdrawn. The steps are
 * joined by members, so their order matters: ReadArchiveKey sets the key and the no-key flag that
 * ExtractDatabase relies on, and MakeOutputFolder must come before any file is written.
 * m_ullExtracted both numbers the files and tells RemoveOutputFolder what to delete. The counters
 * start at zero with the object and Run does not reset them, so one object serves one run.
 */
#include "Retriever/CRetriever.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Common/SQL/CConfigSQL.h"
#include "Common/SQL/CSQL.h"
#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Win32/FileHandle.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/GlobalMemory.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/TextConversion.h"
#include "Retriever/RestoreWatch.h"

namespace {

// The error_code overload returns false instead of throwing, so a path that cannot be queried is
// reported the same way as one that does not exist.
bool IsFolder(const CString& strPath) {
  std::error_code error;
  return std::filesystem::is_directory(platform::ToFsPath(strPath.GetString()), error);
}

// The result is a temporary: its c_str() may be passed straight to Print, where it lives to the
// end of the call, but must not be kept in a pointer.
std::string Ansi(const CString& strText) { return platform::Utf16ToUtf8(strText.GetString()); }

}  // namespace

CRetriever::CRetriever(ConsoleWriter write, PasswordReader readPassword,
                       std::chrono::milliseconds restoreWait)
    : m_write(std::move(write)),
      m_readPassword(std::move(readPassword)),
      m_restoreWait(restoreWait) {}

int CRetriever::Run(const std::vector<CString>& args) {
  if (args.size() != 3 && args.size() != 4) {
    m_write(CString(u"Invalid arguments"));
    m_write(CString(u"\nUsage: Retriever <archive Data folder> <store name> <folder name>"));
    return RETRIEVER_INVALID_ARGUMENTS;
  }
  const CString& strDataFolder = args[0];
  const CString& strStoreName = args[1];
  const CString& strFolderName = args[2];
  // This check needs no disk access, so bad names end the run before the archive is touched.
  int nRet = CheckNames(strStoreName, strFolderName);
  if (nRet != RETRIEVER_OK) return nRet;
  if (args.size() == 4)
    m_write(CString(
        u"\nWarning: a password on the command line can be read by other users of this computer;"
        u" leave it out to be asked for it"));
  if (!IsFolder(strDataFolder)) {
    Print(u"\nArchive data folder not found: %s", Ansi(strDataFolder).c_str());
    return RETRIEVER_ARCHIVE_UNREADABLE;
  }
  std::vector<CString> databases;
  CUtility::GetNumberedFiles(strDataFolder.GetString(), databases);
  if (databases.empty()) {
    Print(u"\nNo archive database in %s", Ansi(strDataFolder).c_str());
    return RETRIEVER_ARCHIVE_UNREADABLE;
  }
  // Comes before MakeOutputFolder, so a wrong password or an unreadable configuration database
  // returns with no folder left to clean up.
  nRet = ReadArchiveKey(strDataFolder, args.size() == 4 ? &args[3] : nullptr);
  if (nRet != RETRIEVER_OK) return nRet;
  nRet = MakeOutputFolder();
  if (nRet != RETRIEVER_OK) return nRet;
  // Checked before anything is written: the folder's path becomes part of the request.
  if (m_strOutputFolder.Find(u"::") >= 0) {
    m_write(CString(u"\nThe temporary folder's path contains \"::\": it cannot be sent"));
    // RemoveDirectoryW takes away an empty folder only, which this one still is here.
    RemoveDirectoryW(m_strOutputFolder.GetString());
    return RETRIEVER_TEMP_FOLDER_FAILED;
  }
  // An unreadable database returns true and the loop goes on to the next; false comes from a
  // protected message that no key can open, and ends the extraction.
  for (const CString& strDBPath : databases)
    if (!ExtractDatabase(strDBPath)) break;

  // Unprotected messages extracted before the protected one was met are thrown away too: with 5
  // files written and the sixth message protected, the 5 are deleted and the exit is 2.
  if (m_bSecuredWithoutKey) {
    // Nothing is sent: the key is what is missing, not the user's password.
    Print(
        u"\nThe archive is secured, but its configuration database %s is missing or holds no "
        u"key: its messages cannot be opened",
        Ansi(m_strConfPath).c_str());
    RemoveOutputFolder();
    return RETRIEVER_ARCHIVE_UNREADABLE;
  }
  if (m_ullExtracted == 0) {
    m_write(CString(u"\nTemp folder empty"));
    RemoveOutputFolder();
    // With nothing extracted, an unreadable database outranks failed messages: one damaged
    // database and three failures give 2, three failures alone give 4, and an archive whose rows
    // are all marked deleted gives 5.
    if (!m_unreadableDatabases.empty()) return RETRIEVER_ARCHIVE_UNREADABLE;
    return m_ullFailed ? RETRIEVER_SOME_MESSAGES_FAILED : RETRIEVER_NOTHING_EXTRACTED;
  }
  nRet = HandOver(strStoreName, strFolderName);
  // A failed hand-over decides the exit even when some messages also failed to extract: where the
  // messages are now matters more than the partial count.
  if (nRet != RETRIEVER_OK) return nRet;
  for (const CString& strDBPath : m_unreadableDatabases)
    Print(u"\nNot extracted: the archive database %s cannot be read", Ansi(strDBPath).c_str());
  if (m_ullFailed) Print(u"\n%llu messages could not be extracted", m_ullFailed);
  // The || binds tighter than the ?:, so either a failed message or an unreadable database turns
  // the result into 4.
  return m_ullFailed || !m_unreadableDatabases.empty() ? RETRIEVER_SOME_MESSAGES_FAILED
                                                       : RETRIEVER_OK;
}

int CRetriever::CheckNames(const CString& strStoreName, const CString& strFolderName) {
  // The request separates its parts with "::": a name holding it would be split wrongly.
  if (strStoreName.Find(u"::") >= 0 || strFolderName.Find(u"::") >= 0) {
    m_write(CString(u"\nInvalid arguments: a store or folder name must not contain \"::\""));
    return RETRIEVER_INVALID_ARGUMENTS;
  }
  if (strStoreName.IsEmpty() || strFolderName.IsEmpty()) {
    m_write(CString(u"\nInvalid arguments: the store and folder names must not be empty"));
    return RETRIEVER_INVALID_ARGUMENTS;
  }
  // The add-in looks the folder up among the store's top-level folders only: a path would find
  // nothing, and the messages would only wait in the temporary folder.
  if (strFolderName.FindOneOf(u"\\/") >= 0) {
    Print(
        u"\nInvalid arguments: \"%s\" names a folder inside another; the messages can only "
        u"be restored into a folder at the top of the store",
        Ansi(strFolderName).c_str());
    return RETRIEVER_INVALID_ARGUMENTS;
  }
  return RETRIEVER_OK;
}

// Expects at least one extracted file in m_strOutputFolder. After a successful send the folder is
// the only source of news, so the result is worked out from the files left in it.
int CRetriever::HandOver(const CString& strStoreName, const CString& strFolderName) {
  const CString strRequest =
      u"-RestoreToReArchive " + m_strOutputFolder + u"::" + strStoreName + u"::" + strFolderName;
  // Both 0 and -1 mean that the request was not delivered; the folder is then kept, as it holds
  // the extracted messages.
  if (SendRequestToMailClient(strRequest, m_write) != 1) {
    Print(u"\nThe add-in was not reached; the extracted messages stay in %s",
          Ansi(platform::DisplayPath(m_strOutputFolder.GetString())).c_str());
    return RETRIEVER_NOT_SENT;
  }
  // What is said below stays true: messages are said to stay only once the request is
  // withdrawn, so a busy mail client that comes to the request later restores nothing of it.
  size_t left = AwaitRestore(m_strOutputFolder, m_restoreWait);
  bool bToldImporting = false;
  // Each turn tries to withdraw the request. An import under way refuses that, so the loop waits
  // another idle period and tries again; it ends when no file is left, or by the returns for a
  // withdrawn request and a failed withdrawal.
  while (left > 0) {
    CString strKeptFolder;
    switch (WithdrawRestore(m_strOutputFolder, strKeptFolder, left)) {
      case WITHDRAWAL::kRestored:
        // The break below leaves the switch only; this zero is what ends the loop.
        left = 0;
        break;
      case WITHDRAWAL::kImporting:
        if (!bToldImporting)
          m_write(CString(u"\nThe mail client is restoring the messages; waiting for it"));
        bToldImporting = true;
        left = AwaitRestore(m_strOutputFolder, m_restoreWait);
        break;
      case WITHDRAWAL::kWithdrawn:
        // The folder has been renamed, so the member must follow it: the message below and
        // GetOutputFolder both have to name the place where the files are now.
        m_strOutputFolder = strKeptFolder;
        // left is SIZE_MAX when the folder could not be listed. The min caps it, so with 12
        // messages extracted the line says 12 of 12 and not a huge number.
        Print(
            u"\nThe add-in did not restore %llu of %llu messages (is the mail client busy, or has "
            u"the store \"%s\" no top-level folder \"%s\"?). The request is withdrawn: the mail "
            u"client will not restore them later; they stay in %s",
            std::min<ULONGLONG>(left, m_ullExtracted), m_ullExtracted, Ansi(strStoreName).c_str(),
            Ansi(strFolderName).c_str(), Ansi(m_strOutputFolder).c_str());
        return RETRIEVER_NOT_RESTORED;
      case WITHDRAWAL::kFailed:
        Print(
            u"\nThe add-in has not restored %llu of %llu messages yet, and the request could not "
            u"be withdrawn: the mail client may still restore them from %s; those it does not "
            u"restore stay there",
            std::min<ULONGLONG>(left, m_ullExtracted), m_ullExtracted,
            Ansi(m_strOutputFolder).c_str());
        return RETRIEVER_NOT_RESTORED;
    }
  }
  // The add-in leaves the folder when it could not remove it; it is empty and ours.
  RemoveDirectoryW(m_strOutputFolder.GetString());
  Print(u"\nRestored %llu messages into \"%s\" of \"%s\"", m_ullExtracted,
        Ansi(strFolderName).c_str(), Ansi(strStoreName).c_str());
  return RETRIEVER_OK;
}

// Used for both writing and deleting, so the two agree on the name. Numbers are not padded: the
// seventh file ends in 7.tmp.
CString CRetriever::MessageFilePath(ULONGLONG ullNumber) const {
  CString strPath;
  strPath.Format(u"%s\\%s%llu.tmp", m_strOutputFolder.GetString(), kRetrieverPrefix, ullNumber);
  return strPath;
}

// Files 1 to m_ullExtracted are exactly those written in full, since the count rises only after a
// success and a failed write deletes its own file. They must go first, because RemoveDirectoryW
// refuses a folder that still holds something.
void CRetriever::RemoveOutputFolder() {
  for (ULONGLONG i = 1; i <= m_ullExtracted; ++i) DeleteFileW(MessageFilePath(i).GetString());
  RemoveDirectoryW(m_strOutputFolder.GetString());
}

// The reader is tested before the call because calling an empty std::function throws. An empty
// password that the reader accepts still counts as given.
bool CRetriever::AskPassword(CString& strPassword) {
  if (!m_readPassword || !m_readPassword(strPassword)) {
    m_write(CString(u"\nNo password given"));
    return false;
  }
  return true;
}

// There are three ways to succeed: no key exists and m_bNoKeyAvailable is set; version 1.00, where
// the password itself is the key; or a later version, where the password decrypts the stored key.
// A null pstrPassword means that the user is asked, and only once a password proves to be needed.
int CRetriever::ReadArchiveKey(const CString& strDataFolder, const CString* pstrPassword) {
  CConfigSQL config;
  m_strConfPath = strDataFolder + u"\\conf";
  // An archive that was never secured has no configuration database (or an empty one): only
  // unprotected messages can come back, and a protected one met later stops the run.
  if (CUtility::GetFileSize64(m_strConfPath.GetString()) == 0) {
    Print(u"\nFailed to open Config DB with error %d", 0);
    m_bNoKeyAvailable = true;
    return RETRIEVER_OK;
  }
  const auto unreadable = [&] {
    config.CloseConfigReadDB();
    Print(u"\nThe configuration database %s cannot be read: the archive key cannot be had",
          Ansi(m_strConfPath).c_str());
    return RETRIEVER_ARCHIVE_UNREADABLE;
  };
  if (!config.OpenConfigDBForRead(m_strConfPath.GetString())) return unreadable();
  VERSIONING_INFO version;
  if (config.GetVersioningInfo(&version) != TAMBER_SUCCESS) return unreadable();
  CString strPassword;
  if (pstrPassword) strPassword = *pstrPassword;
  // Nothing here tests the password, so a wrong one shows only when messages are read. Without a
  // password the run goes on with an empty key; m_bNoKeyAvailable stays false, so protected
  // messages then count as failed and do not stop the run.
  if (version.Version == u"1.00") {
    m_write(CString(u"\nVersion 1.00"));
    if (!pstrPassword && !AskPassword(strPassword)) strPassword.Empty();
    m_strArchiveKey = strPassword;
    config.CloseConfigReadDB();
    return RETRIEVER_OK;
  }
  m_write(CString(u"\nVersion 2"));
  const LONGLONG lRowID = config.GetLastRowID();
  // A negative id is a failed read, zero means that no key row exists, and a positive id names the
  // row used below.
  if (lRowID < 0) return unreadable();
  if (lRowID == 0) {  // not secured
    config.CloseConfigReadDB();
    m_bNoKeyAvailable = true;
    return RETRIEVER_OK;
  }
  if (!pstrPassword && !AskPassword(strPassword)) {
    config.CloseConfigReadDB();
    return RETRIEVER_WRONG_PASSWORD;
  }
  BOOL bTested = FALSE;
  CString strEncrypted;
  const int nVerified = config.VerifyEncryptionKey(lRowID, strPassword.GetString(), &bTested);
  const int nRead = config.GetEncryptedEncryptionKey(lRowID, strEncrypted);
  // Read failures are sorted out before the password is judged, so a damaged configuration
  // database is not reported as a wrong password.
  if (nVerified == TAMBER_ERROR_DB_EXCEPTION || nRead != TAMBER_SUCCESS) return unreadable();
  config.CloseConfigReadDB();
  // Decryption is tried only after the password has been verified, and it is what fills
  // m_strArchiveKey.
  if (nVerified != 1 ||
      !CUtility::DecryptData(strPassword.GetString(), strEncrypted.GetString(), m_strArchiveKey)) {
    m_write(CString(u"\nThe password does not open this archive"));
    return RETRIEVER_WRONG_PASSWORD;
  }
  return RETRIEVER_OK;
}

int CRetriever::MakeOutputFolder() {
  const CString strTemp = CUtility::GetTempFolder();
  char16_t szName[MAX_PATH] = {};
  if (strTemp.IsEmpty() ||
      GetTempFileNameW(strTemp.GetString(), kRetrieverPrefix, 0, szName) == 0) {
    Print(u"\nGetting Temp Folder Name failed with error: %d", static_cast<int>(GetLastError()));
    return RETRIEVER_TEMP_FOLDER_FAILED;
  }
  // GetTempFileNameW with 0 creates an empty file to reserve the name, and it must go before a
  // folder can take that name. If another process takes the name in between, CreateDirectoryW
  // fails and the run ends, so a folder made by someone else is never adopted.
  DeleteFileW(szName);
  if (!CreateDirectoryW(szName, nullptr)) {
    Print(u"\nGetting Temp Folder Name failed with error: %d", static_cast<int>(GetLastError()));
    return RETRIEVER_TEMP_FOLDER_FAILED;
  }
  // Decrypted mail goes in here: the folder is the owner's alone.
  std::error_code error;
  std::filesystem::permissions(platform::ToFsPath(szName), std::filesystem::perms::owner_all,
                               error);
  m_strOutputFolder = szName;
  return RETRIEVER_OK;
}

bool CRetriever::ExtractDatabase(const CString& strDBPath) {
  const std::string path = Ansi(strDBPath);
  // A file the add-in began and never wrote a table into holds no messages; it is not damaged.
  if (CUtility::GetFileSize64(strDBPath.GetString()) == 0) {
    Print(u"\nDB contains %lld messages in file: %s", 0LL, path.c_str());
    return true;
  }
  CSQL sql;
  // SQLite opens any file; what it holds shows at the first reads. A file that is not an archive
  // database, or whose list of messages is damaged, must not pass for an empty one.
  VERSIONING_INFO version;
  const bool bOpened = sql.OpenDBForRead(strDBPath.GetString());
  const int nCount = bOpened && sql.GetVersioningInfo(&version) == TAMBER_SUCCESS
                         ? sql.GetRecordsCount(FALSE)
                         : TAMBER_ERROR_DB_EXCEPTION;
  const LONGLONG lMaxID = nCount > 0 ? sql.GetMaxRowIDInTBWMessages() : 0;
  // Records without a positive highest id mean a damaged list: a count of 40 with a highest id of
  // 0 is unreadable, while a count of 0 is an empty database and passes.
  if (nCount < 0 || (nCount > 0 && lMaxID <= 0)) {
    Print(
        u"\nfailed to open DB file %s: it is damaged or not an archive database; its messages "
        u"are not extracted",
        path.c_str());
    m_unreadableDatabases.push_back(strDBPath);
    if (bOpened) sql.CloseReadDB();
    return true;
  }
  Print(u"\nDB contains %lld messages in file: %s", lMaxID, path.c_str());
  // Runs to the highest id and not to the record count, because gaps push ids beyond it: three
  // rows with ids 1, 4 and 9 take nine turns.
  for (LONGLONG i = 1; i <= lMaxID; ++i) {
    Print(u"\ngetting message %lld", i);
    // Rows marked deleted stay deleted (the version-1 layout keeps their data), and ids that
    // were never used or were taken back have no row at all: neither is a failure.
    const int nDeleted = sql.IsMailSetAsDeleted(i);
    if (nDeleted != 0) {
      m_write(CString(nDeleted == 1 ? u"\nmessage deleted in the archive, skipped"
                                    : u"\nno such message, skipped"));
      continue;
    }
    HGLOBAL hData = nullptr;
    const int nRet = sql.GetMsgDataBin(i, &hData, m_strArchiveKey.GetString());
    if (nRet == TAMBER_SUCCESS) {
      // The count rises only when the file is complete. After 4 good files a failed fifth leaves
      // the count at 4, so the next message is again written as number 5 and the numbering has no
      // gaps.
      if (WriteMessageFile(hData))
        ++m_ullExtracted;
      else
        ++m_ullFailed;
      // After a successful read the block is freed here, whether or not its file could be written;
      // WriteMessageFile only borrows it.
      GlobalFree(hData);
      continue;
    }
    // Only an archive known to have no key stops here. Where a password was taken, the same result
    // is one more failed message and the loop goes on.
    if (nRet == TAMBER_ERROR_WRONG_PASSWORD && m_bNoKeyAvailable) {
      m_bSecuredWithoutKey = true;
      sql.CloseReadDB();
      return false;
    }
    ++m_ullFailed;
    if (nRet == TAMBER_ERROR_WRONG_PASSWORD)
      m_write(CString(u"\ngetting message bin failed because of error in password"));
    else if (nRet == 0)
      m_write(
          CString(u"\ngetting message bin failed with error 0: the message's container is "
                  u"damaged"));
    else
      Print(u"\ngetting message bin failed with error %d", nRet);
  }
  sql.CloseReadDB();
  return true;
}

bool CRetriever::WriteMessageFile(HGLOBAL hData) {
  // The folder is new and private, so numbering its files in order never meets a name taken:
  // no limit on how many an archive holds.
  const CString strPath = MessageFilePath(m_ullExtracted + 1);
  // CREATE_NEW fails on an existing name instead of overwriting it, so a file left under this
  // number would block the next message.
  HANDLE hFile = CreateFileW(strPath.GetString(), GENERIC_ALL, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) {
    Print(u"\nCreating temp file failed with error %d", static_cast<int>(GetLastError()));
    return false;
  }
  // The rights are set while the file is still empty, before any mail goes into it.
  std::error_code error;
  std::filesystem::permissions(
      platform::ToFsPath(strPath.GetString()),
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);
  const SIZE_T size = GlobalSize(hData);
  const void* pBytes = GlobalLock(hData);
  DWORD dwWritten = 0;
  // A short write counts as a failure. This also catches a block too large for a DWORD: 4294967306
  // bytes are cast to 10, and 10 written is not the full size.
  const BOOL bWritten = pBytes != nullptr &&
                        WriteFile(hFile, pBytes, static_cast<DWORD>(size), &dwWritten, nullptr) &&
                        dwWritten == size;
  // Saved at once, because GlobalUnlock and CloseHandle may replace the thread's last error before
  // it is printed.
  const DWORD dwError = GetLastError();
  GlobalUnlock(hData);
  CloseHandle(hFile);
  if (!bWritten) {
    Print(u"\nwriting to file failed with error %d", static_cast<int>(dwError));
    // Possible only after CloseHandle, as the file was opened without sharing. It also frees the
    // number for the next message.
    DeleteFileW(strPath.GetString());
    return false;
  }
  return true;
}

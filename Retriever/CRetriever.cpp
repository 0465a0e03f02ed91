#include "Retriever/CRetriever.h"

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

namespace {

bool IsFolder(const CString& strPath) {
  std::error_code error;
  return std::filesystem::is_directory(platform::ToFsPath(strPath.GetString()), error);
}

std::string Ansi(const CString& strText) { return platform::Utf16ToUtf8(strText.GetString()); }

}  // namespace

CRetriever::CRetriever(ConsoleWriter write, PasswordReader readPassword)
    : m_write(std::move(write)), m_readPassword(std::move(readPassword)) {}

int CRetriever::Run(const std::vector<CString>& args) {
  if (args.size() != 3 && args.size() != 4) {
    m_write(CString(u"Invalid arguments"));
    m_write(CString(u"\nUsage: Retriever <archive Data folder> <store name> <folder name>"));
    return RETRIEVER_INVALID_ARGUMENTS;
  }
  const CString& strDataFolder = args[0];
  const CString& strStoreName = args[1];
  const CString& strFolderName = args[2];
  // The request separates its parts with "::": a name holding it would be split wrongly.
  if (strStoreName.Find(u"::") >= 0 || strFolderName.Find(u"::") >= 0) {
    m_write(CString(u"\nInvalid arguments: a store or folder name must not contain \"::\""));
    return RETRIEVER_INVALID_ARGUMENTS;
  }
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
  int nRet = ReadArchiveKey(strDataFolder, args.size() == 4 ? &args[3] : nullptr);
  if (nRet != RETRIEVER_OK) return nRet;
  nRet = MakeOutputFolder();
  if (nRet != RETRIEVER_OK) return nRet;
  // Checked before anything is written: the folder's path becomes part of the request.
  if (m_strOutputFolder.Find(u"::") >= 0) {
    m_write(CString(u"\nThe temporary folder's path contains \"::\": it cannot be sent"));
    RemoveDirectoryW(m_strOutputFolder.GetString());
    return RETRIEVER_TEMP_FOLDER_FAILED;
  }
  for (const CString& strDBPath : databases) ExtractDatabase(strDBPath);

  if (m_ullExtracted == 0) {
    m_write(CString(u"\nTemp folder empty"));
    RemoveDirectoryW(m_strOutputFolder.GetString());
    return m_ullFailed ? RETRIEVER_SOME_MESSAGES_FAILED : RETRIEVER_NOTHING_EXTRACTED;
  }
  const CString strRequest =
      u"-RestoreToReArchive " + m_strOutputFolder + u"::" + strStoreName + u"::" + strFolderName;
  if (SendRequestToMailClient(strRequest, m_write) != 1) {
    Print(u"\nThe add-in was not reached; the extracted messages stay in %s",
          Ansi(platform::DisplayPath(m_strOutputFolder.GetString())).c_str());
    return RETRIEVER_NOT_SENT;
  }
  if (m_ullFailed) {
    Print(u"\n%llu messages could not be extracted", m_ullFailed);
    return RETRIEVER_SOME_MESSAGES_FAILED;
  }
  return RETRIEVER_OK;
}

bool CRetriever::AskPassword(CString& strPassword) {
  if (!m_readPassword || !m_readPassword(strPassword)) {
    m_write(CString(u"\nNo password given"));
    return false;
  }
  return true;
}

int CRetriever::ReadArchiveKey(const CString& strDataFolder, const CString* pstrPassword) {
  CConfigSQL config;
  const CString strConfPath = strDataFolder + u"\\conf";
  // Without a configuration database only unprotected messages can come back.
  if (!IsFolder(strDataFolder) || CUtility::GetFileSize64(strConfPath.GetString()) == 0 ||
      !config.OpenConfigDBForRead(strConfPath.GetString())) {
    Print(u"\nFailed to open Config DB with error %d", 0);
    return RETRIEVER_OK;
  }
  VERSIONING_INFO version;
  if (config.GetVersioningInfo(&version) != TAMBER_SUCCESS) {
    config.CloseConfigReadDB();
    return RETRIEVER_OK;
  }
  CString strPassword;
  if (pstrPassword) strPassword = *pstrPassword;
  if (version.Version == u"1.00") {
    m_write(CString(u"\nVersion 1.00"));
    if (!pstrPassword && !AskPassword(strPassword)) strPassword.Empty();
    m_strArchiveKey = strPassword;
    config.CloseConfigReadDB();
    return RETRIEVER_OK;
  }
  m_write(CString(u"\nVersion 2"));
  const LONGLONG lRowID = config.GetLastRowID();
  if (lRowID < 0) {
    Print(u"\nReading the archive key failed with error %lld", lRowID);
    config.CloseConfigReadDB();
    return RETRIEVER_ARCHIVE_UNREADABLE;
  }
  if (lRowID == 0) {  // not secured
    config.CloseConfigReadDB();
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
  config.CloseConfigReadDB();
  if (nVerified != 1 || nRead != TAMBER_SUCCESS ||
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

void CRetriever::ExtractDatabase(const CString& strDBPath) {
  CSQL sql;
  if (!sql.OpenDBForRead(strDBPath.GetString())) {
    Print(u"failed to open DB file %s", Ansi(strDBPath).c_str());
    ++m_ullFailed;
    return;
  }
  const LONGLONG lMaxID = sql.GetMaxRowIDInTBWMessages();
  Print(u"\nDB contains %lld messages in file: %s", lMaxID, Ansi(strDBPath).c_str());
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
      if (WriteMessageFile(hData))
        ++m_ullExtracted;
      else
        ++m_ullFailed;
      GlobalFree(hData);
      continue;
    }
    ++m_ullFailed;
    if (nRet == TAMBER_ERROR_WRONG_PASSWORD)
      m_write(CString(u"\ngetting message bin failed because of error in password"));
    else
      Print(u"\ngetting message bin failed with error %d", nRet);
  }
  sql.CloseReadDB();
}

bool CRetriever::WriteMessageFile(HGLOBAL hData) {
  // The folder is new and private, so numbering its files in order never meets a name taken:
  // no limit on how many an archive holds.
  CString strPath;
  strPath.Format(u"%s\\%s%llu.tmp", m_strOutputFolder.GetString(), kRetrieverPrefix,
                 m_ullExtracted + 1);
  HANDLE hFile = CreateFileW(strPath.GetString(), GENERIC_ALL, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) {
    Print(u"\nCreating temp file failed with error %d", static_cast<int>(GetLastError()));
    return false;
  }
  std::error_code error;
  std::filesystem::permissions(
      platform::ToFsPath(strPath.GetString()),
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);
  const SIZE_T size = GlobalSize(hData);
  const void* pBytes = GlobalLock(hData);
  DWORD dwWritten = 0;
  const BOOL bWritten = pBytes != nullptr &&
                        WriteFile(hFile, pBytes, static_cast<DWORD>(size), &dwWritten, nullptr) &&
                        dwWritten == size;
  const DWORD dwError = GetLastError();
  GlobalUnlock(hData);
  CloseHandle(hFile);
  if (!bWritten) {
    Print(u"\nwriting to file failed with error %d", static_cast<int>(dwError));
    DeleteFileW(strPath.GetString());
    return false;
  }
  return true;
}

#include "TamberAddIn/ArchiveMove.h"

#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/ShellFileOperation.h"
#include "Platform/Win32/WinError.h"
#include "TamberAddIn/BatchJournalFile.h"

namespace {

// SQLite's companions of a database file: rollback journal, write-ahead log and its index.
constexpr const char16_t* kJournalSuffixes[] = {u"-journal", u"-wal", u"-shm"};

bool Exists(const CString& strPath) {
  return GetFileAttributesW(strPath) != INVALID_FILE_ATTRIBUTES;
}

CString Join(const CString& strFolder, const CString& strName) {
  CString strPath = strFolder;
  strPath += u"\\";
  strPath += strName;
  return strPath;
}

CString NameOf(const CString& strPath) {
  int slash = std::max(strPath.ReverseFind(u'\\'), strPath.ReverseFind(u'/'));
  return strPath.Mid(slash + 1);
}

// Adds |strSource| to |strTargetFolder| under its name, then its journals that exist.
void AddWithJournals(ARCHIVE_MOVE_LIST& list, const CString& strSource,
                     const CString& strTargetFolder) {
  CString strTarget = Join(strTargetFolder, NameOf(strSource));
  list.vecSources.push_back(strSource);
  list.vecDestinations.push_back(strTarget);
  for (const char16_t* pszSuffix : kJournalSuffixes) {
    CString strJournal = strSource;
    strJournal += pszSuffix;
    if (!Exists(strJournal)) continue;
    CString strJournalTarget = strTarget;
    strJournalTarget += pszSuffix;
    list.vecSources.push_back(strJournal);
    list.vecDestinations.push_back(strJournalTarget);
  }
}

// One shell move of the pairs: 0 or the shell's error; |pbAborted| tells a user's abort.
int ShellMove(HWND hOwner, const std::vector<CString>& vecFrom, const std::vector<CString>& vecTo,
              BOOL* pbAborted) {
  std::vector<char16_t> from(GetMultiSzLength(vecFrom)), to(GetMultiSzLength(vecTo));
  BuildMultiSz(from.data(), vecFrom);
  BuildMultiSz(to.data(), vecTo);
  SHFILEOPSTRUCTW op;
  op.hwnd = hOwner;
  op.wFunc = FO_MOVE;
  op.pFrom = from.data();
  op.pTo = to.data();
  op.fFlags = FOF_MULTIDESTFILES | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR;
  int nResult = SHFileOperationW(&op);
  *pbAborted = op.fAnyOperationsAborted;
  return nResult;
}

}  // namespace

ARCHIVE_MOVE_LIST BuildArchiveMoveList(const CString& strOldFolder, const CString& strNewFolder) {
  ARCHIVE_MOVE_LIST list;
  std::vector<CString> vecIndexFiles;
  CUtility::GetIndexFilesInFolder(strOldFolder, vecIndexFiles);
  for (const CString& strFile : vecIndexFiles) AddWithJournals(list, strFile, strNewFolder);
  CString strOldData = Join(strOldFolder, u"Data");
  CString strNewData = Join(strNewFolder, u"Data");
  std::vector<CString> vecDatabases;
  CUtility::GetArchiveDataFiles(strOldFolder, vecDatabases);
  for (const CString& strFile : vecDatabases) AddWithJournals(list, strFile, strNewData);
  for (const char16_t* pszName : {u"conf", u"GUID.dat"}) {
    CString strFile = Join(strOldData, pszName);
    if (Exists(strFile)) AddWithJournals(list, strFile, strNewData);
  }
  // The batch journals of a run that was cut off go too: without them the next run would store
  // that batch's messages a second time.
  for (const std::filesystem::path& journal :
       CBatchJournalFile::JournalFiles(platform::ToFsPath(strOldData.str()))) {
    AddWithJournals(list, Join(strOldData, CString::FromUtf8(journal.filename().string())),
                    strNewData);
  }
  return list;
}

size_t GetMultiSzLength(const std::vector<CString>& paths) {
  size_t nLength = 1;
  for (const CString& strPath : paths) nLength += static_cast<size_t>(strPath.GetLength()) + 1;
  return nLength;
}

void BuildMultiSz(char16_t* pszBuffer, const std::vector<CString>& paths) {
  for (const CString& strPath : paths) {
    const char16_t* psz = strPath;
    size_t nLength = static_cast<size_t>(strPath.GetLength());
    std::copy(psz, psz + nLength, pszBuffer);
    pszBuffer += nLength;
    *pszBuffer++ = u'\0';
  }
  *pszBuffer = u'\0';
}

int MoveArchiveData(HWND hOwner, const CString& strOldFolder, const CString& strNewFolder) {
  LOGGER::CBWFuncLog log(u"MoveArchiveData");
  ARCHIVE_MOVE_LIST list = BuildArchiveMoveList(strOldFolder, strNewFolder);
  if (list.vecSources.empty()) {
    log.LogReturn(1);
    return 1;
  }
  BOOL bAborted = FALSE;
  int nError = ShellMove(hOwner, list.vecSources, list.vecDestinations, &bAborted);
  if (nError == 0) {
    log.LogReturn(1);
    return 1;
  }
  log.LogFormat(u"SHFileOperation failed, returned=%d", nError);
  // Half an archive here and half there is worth nothing: what was moved goes back.
  std::vector<CString> vecBackFrom, vecBackTo;
  for (size_t i = 0; i < list.vecSources.size(); ++i) {
    if (Exists(list.vecSources[i]) || !Exists(list.vecDestinations[i])) continue;
    vecBackFrom.push_back(list.vecDestinations[i]);
    vecBackTo.push_back(list.vecSources[i]);
  }
  if (!vecBackFrom.empty()) {
    BOOL bBackAborted = FALSE;
    if (int nBack = ShellMove(hOwner, vecBackFrom, vecBackTo, &bBackAborted); nBack != 0) {
      BWLOG_CONDITION(log, u"moving the archive back failed", LOGGER::SEVERITY_FATAL);
      log.LogFormat(u"SHFileOperation returned=%d", nBack);
    }
  }
  RemoveDirectoryW(Join(strNewFolder, u"Data"));
  int nResult = bAborted || nError == static_cast<int>(ERROR_CANCELLED) ? -1 : 0;
  log.LogReturn(nResult);
  return nResult;
}

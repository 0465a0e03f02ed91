#include "TamberAddIn/ArchiveMove.h"

#include <algorithm>
#include <fstream>

#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/LastError.h"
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

// True when both files hold the same bytes.
bool SameBytes(const CString& strOne, const CString& strOther) {
  std::ifstream one(platform::ToFsPath(strOne.str()), std::ios::binary);
  std::ifstream other(platform::ToFsPath(strOther.str()), std::ios::binary);
  if (!one || !other) return false;
  std::vector<char> a(65536), b(65536);
  for (;;) {
    one.read(a.data(), static_cast<std::streamsize>(a.size()));
    other.read(b.data(), static_cast<std::streamsize>(b.size()));
    if (one.gcount() != other.gcount() ||
        !std::equal(a.begin(), a.begin() + one.gcount(), b.begin()))
      return false;
    if (one.gcount() == 0) return true;
  }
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

DWORD PutArchiveBack(HWND hOwner, const ARCHIVE_MOVE_LIST& list) {
  LOGGER::CBWFuncLog log(u"PutArchiveBack");
  std::vector<CString> vecBackFrom, vecBackTo;
  DWORD dwError = 0;
  for (size_t i = 0; i < list.vecSources.size(); ++i) {
    const CString& strSource = list.vecSources[i];
    const CString& strTarget = list.vecDestinations[i];
    // A copy cut off before it was renamed into place is only part of a file.
    platform::RemoveCutOffMoveCopy(strTarget);
    if (!Exists(strTarget)) continue;
    if (!Exists(strSource)) {
      vecBackFrom.push_back(strTarget);
      vecBackTo.push_back(strSource);
    } else if (platform::SameFile(strSource, strTarget)) {
      // One file reached by both names (a folder linked to the other): it is where it belongs,
      // and removing the destination would remove the archive's only copy.
      continue;
    } else if (SameBytes(strSource, strTarget)) {
      // The copy of a move across file systems that had not yet removed its source.
      DeleteFileW(strTarget);
    } else {
      // Not a copy of the source: neither is given up for the other.
      log.LogFormat(u"%s and %s differ; both are kept", strSource.GetString(),
                    strTarget.GetString());
      if (dwError == 0) dwError = ERROR_FILE_EXISTS;
    }
  }
  if (!vecBackFrom.empty()) {
    BOOL bAborted = FALSE;
    if (int nBack = ShellMove(hOwner, vecBackFrom, vecBackTo, &bAborted); nBack != 0) {
      BWLOG_CONDITION(log, u"moving the archive back failed", LOGGER::SEVERITY_FATAL);
      log.LogFormat(u"SHFileOperation returned=%d", nBack);
      dwError = static_cast<DWORD>(nBack);
    }
  }
  log.LogReturn(static_cast<int>(dwError));
  return dwError;
}

DWORD MoveArchiveRest(HWND hOwner, const ARCHIVE_MOVE_LIST& list) {
  LOGGER::CBWFuncLog log(u"MoveArchiveRest");
  std::vector<CString> vecFrom, vecTo;
  for (size_t i = 0; i < list.vecSources.size(); ++i) {
    if (Exists(list.vecDestinations[i]) || !Exists(list.vecSources[i])) continue;
    vecFrom.push_back(list.vecSources[i]);
    vecTo.push_back(list.vecDestinations[i]);
  }
  if (vecFrom.empty()) return 0;
  BOOL bAborted = FALSE;
  const int nError = ShellMove(hOwner, vecFrom, vecTo, &bAborted);
  log.LogReturn(nError);
  return static_cast<DWORD>(nError);
}

int MoveArchiveFiles(HWND hOwner, const ARCHIVE_MOVE_LIST& list) {
  LOGGER::CBWFuncLog log(u"MoveArchiveFiles");
  if (list.vecSources.empty()) return 1;
  BOOL bAborted = FALSE;
  int nError = ShellMove(hOwner, list.vecSources, list.vecDestinations, &bAborted);
  if (nError == 0) return 1;
  log.LogFormat(u"SHFileOperation failed, returned=%d", nError);
  SetLastError(static_cast<DWORD>(nError));
  return bAborted || nError == static_cast<int>(ERROR_CANCELLED) ? -1 : 0;
}

int MoveArchiveData(HWND hOwner, const CString& strOldFolder, const CString& strNewFolder) {
  LOGGER::CBWFuncLog log(u"MoveArchiveData");
  ARCHIVE_MOVE_LIST list = BuildArchiveMoveList(strOldFolder, strNewFolder);
  int nResult = MoveArchiveFiles(hOwner, list);
  if (nResult != 1) {
    // Half an archive here and half there is worth nothing: what was moved goes back.
    const DWORD dwError = GetLastError();
    PutArchiveBack(hOwner, list);
    RemoveDirectoryW(Join(strNewFolder, u"Data"));
    SetLastError(dwError);
  }
  log.LogReturn(nResult);
  return nResult;
}

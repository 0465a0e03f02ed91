// CUtility: folders, files, free space and folder listings.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "Common/Utility/CUtility.h"
#include "Platform/FastFind/FastFind.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/PrivateFiles.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/WinError.h"

namespace fs = std::filesystem;

namespace {

std::mutex g_probeMutex;  // guards g_freeSpaceProbe
CUtility::FreeSpaceProbe g_freeSpaceProbe;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Lists the folder; each entry's name and whether it is a folder. Nothing for a missing folder.
template <typename Visit>
void ForEachEntry(const char16_t* pszFolder, Visit visit) {
  if (!pszFolder || !*pszFolder) return;
  std::error_code ec;
  fs::directory_iterator it(platform::ToFsPath(pszFolder), ec);
  // A folder that cannot be opened sets ec at once, so nothing is visited; an error part way
  // through ends the listing silently, with the earlier entries already handed over.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    // Kept apart from ec so that one entry of unknown type does not stop the loop; is_directory
    // then answers false and the entry counts as a file.
    std::error_code typeError;
    visit(platform::FromFsPath(it->path().filename()), it->is_directory(typeError));
  }
}

CString Join(const char16_t* folder, const CString& name) { return CString(folder) + u"\\" + name; }

}  // namespace

BOOL CUtility::CreateDir(const char16_t* pszPath) {
  LOGGER::CBWFuncLog log(u"CUtility::CreateDir");
  log.LogFormat(u"Creating Directory %s", pszPath);
  const CString path(pszPath);
  // The first refusal other than "already there" is the reason a missing folder gives.
  int firstError = 0;
  auto create = [&firstError](const CString& folder) {
    // Cleared first so that a value left by an earlier call is not taken for this folder's
    // failure.
    errno = 0;
    if (!platform::CreatePrivateFolder(platform::ToFsPath(folder.str())) && errno != EEXIST &&
        errno != 0 && firstError == 0)
      firstError = errno;
  };
  // Every prefix ending before a separator, then the whole path; no length limit.
  for (int i = 0; i < path.GetLength(); ++i) {
    // The separator after a drive colon is skipped, as a bare drive is nothing to create: "C:\a\b"
    // gives the prefix "C:\a" here and the whole path after the loop.
    if (!IsSeparator(path[i]) || (i > 0 && path[i - 1] == u':')) continue;
    const CString prefix = path.Left(i);
    if (prefix.IsEmpty() || prefix == u"\\" || prefix == u"\\\\") continue;
    create(prefix);
  }
  // The folders made here hold archive files, keys and options: the owner's alone (0700).
  if (!path.IsEmpty()) create(path);
  std::error_code ec;
  const fs::path folder = platform::ToFsPath(path.str());
  // Success is judged by the folder being there, not by the steps: a parent that refused creation
  // does no harm when the whole path exists.
  if (!path.IsEmpty() && fs::is_directory(folder, ec)) return TRUE;
  // A file where the folder belongs answers "already exists", as it does on Windows.
  platform::SetLastErrorFromPathErrno(firstError != 0 ? firstError : EEXIST, folder);
  log.LogFormat(u"GetLastError() = %d", static_cast<int>(GetLastError()));
  log.LogReturn(0);
  return FALSE;
}

int CUtility::DeleteFolderContents(HWND /*hParent*/, const char16_t* pszFolder) {
  if (!pszFolder || !*pszFolder) return 0;
  const fs::path folder = platform::ToFsPath(pszFolder);
  // Emptying "", "/" or a folder relative to wherever the process stands is never what a caller
  // means: refused.
  if (!folder.is_absolute() || folder.relative_path().empty()) return 0;
  std::error_code ec;
  // Links and ".." are resolved before the root test, so a path such as "/a/.." that leads back to
  // the root is refused too; a missing folder fails here and gives 0.
  const fs::path canonical = fs::canonical(folder, ec);
  if (ec || canonical == canonical.root_path() || !fs::is_directory(canonical, ec)) return 0;
  bool ok = true;
  for (fs::directory_iterator it(canonical, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::error_code removeError;
    fs::remove_all(it->path(), removeError);  // does not follow links out of the folder
    // The loop goes on, so one entry that cannot be removed does not keep the others, but the
    // result is still 0.
    if (removeError) ok = false;
  }
  return (ok && !ec) ? 1 : 0;
}

ULONGLONG CUtility::GetFileSize64(const char16_t* pszPath) {
  if (!pszPath || !*pszPath) return 0;
  std::error_code ec;
  const fs::path path = platform::ToFsPath(pszPath);
  if (!fs::is_regular_file(path, ec)) return 0;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

ULONGLONG CUtility::GetPSTSize(const char16_t* pszStoreID) {
  LOGGER::CBWFuncLog log(u"CUtility::GetPSTSize");
  if (!pszStoreID) return 0;
  CString id(pszStoreID);
  const int marker = [&] {
    int found = -1;
    // Stepping by one finds overlapping matches, so a longer run of zeros is passed whole: with
    // ten zeros starting at 2, the matches are 2, 3 and 4, and the path's digits start at 4 + 8 =
    // 12.
    for (int at = id.Find(u"00000000"); at >= 0; at = id.Find(u"00000000", at + 1)) found = at;
    return found;
  }();
  if (marker < 0) return 0;  // names no file
  CString hex = id.Mid(marker + 8);
  hex.Trim();
  return GetFileSize64(HexToText16(hex));
}

void CUtility::SetDeviceFreeSpaceProbe(FreeSpaceProbe probe) {
  std::lock_guard lock(g_probeMutex);
  g_freeSpaceProbe = std::move(probe);
}

ULONGLONG CUtility::GetDeviceFreeSpace(const char16_t* pszPath) {
  LOGGER::CBWFuncLog log(u"CUtility::GetDeviceFreeSpace");
  {
    std::lock_guard lock(g_probeMutex);
    // The probe runs with the mutex held, so it must not call this function or
    // SetDeviceFreeSpaceProbe, which would lock it again. Its answer is final: no parent folder is
    // tried.
    if (g_freeSpaceProbe) return g_freeSpaceProbe(pszPath);
  }
  auto available = [](const CString& path, ULONGLONG& bytes) {
    if (path.IsEmpty()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    ULARGE_INTEGER free{};
    if (!GetDiskFreeSpaceExW(path, &free, nullptr, nullptr)) return false;
    bytes = free.QuadPart;
    return true;
  };
  CString path(pszPath);
  ULONGLONG bytes = 0;
  if (available(path, bytes)) return bytes;
  int cut = -1;
  // Finds the last backslash for the single retry: "D:\Mail\New" is tried again as "D:\Mail". A
  // path without a backslash retries as empty and fails.
  for (int i = 0; i < path.GetLength(); ++i) {
    if (path[i] == u'\\') cut = i;
  }
  if (available(cut >= 0 ? path.Left(cut) : CString(), bytes)) return bytes;
  BWLOG_CONDITION(log, u"GetDiskFreeSpaceEx Failed", LOGGER::SEVERITY_FAILURE);
  log.LogFormat(u"GetLastError( ) = %d", static_cast<int>(GetLastError()));
  log.LogReturn(0);
  return 0;
}

void CUtility::GetNumberedFiles(const char16_t* pszFolder, std::vector<CString>& files) {
  if (!pszFolder) return;
  // The first gap ends the list: with 1, 2 and 4 present, 4 is not reached. What the vector
  // already holds stays in front.
  for (int n = 1;; ++n) {
    CString path;
    path.Format(u"%s\\%d", pszFolder, n);
    std::error_code ec;
    if (!fs::exists(platform::ToFsPath(path.str()), ec)) break;
    files.push_back(path);
  }
}

void CUtility::GetArchiveDataFiles(const char16_t* pszArchiveLocation,
                                   std::vector<CString>& files) {
  if (!pszArchiveLocation) return;
  GetNumberedFiles(CString(pszArchiveLocation) + u"\\Data", files);
}

void CUtility::GetNumberedFilesInSubfolders(const char16_t* pszFolder,
                                            std::vector<CString>& files) {
  // Numbers rise within one subfolder, but the subfolders themselves come in directory order,
  // which is unspecified.
  ForEachEntry(pszFolder, [&](const CString& name, bool isFolder) {
    if (isFolder) GetNumberedFiles(Join(pszFolder, name), files);
  });
}

void CUtility::GetFilesInFolder(const char16_t* pszFolder, std::vector<CString>& files) {
  ForEachEntry(pszFolder, [&](const CString& name, bool isFolder) {
    if (!isFolder) files.push_back(name);
  });
}

void CUtility::GetIndexFilesInFolder(const char16_t* pszFolder, std::vector<CString>& files) {
  ForEachEntry(pszFolder, [&](const CString& name, bool isFolder) {
    // The text is matched anywhere in the name, and before the index test, so that such files are
    // not passed to it.
    if (isFolder || name.Find(u"-journal") >= 0) return;
    const CString path = Join(pszFolder, name);
    // Despite the variable's name, the path is handed over as UTF-8.
    const std::string ansi = platform::Utf16ToUtf8(path.str());
    if (BW_FastFindIsIndexFile(ansi.c_str()) != 0) files.push_back(path);
  });
}

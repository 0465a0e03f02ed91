// Folder and file operations over the platform's file calls.
#include "Global_DLL/BWGlobalMFC/BWFolderFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "Global_DLL/BWGlobalMFC/BWBrowser.h"
#include "Global_DLL/BWGlobalMFC/BWGlobalMFCApp.h"
#include "Global_DLL/BWGlobalMFC/BWLogLine.h"
#include "Global_DLL/BWGlobalMFC/BWPathText.h"
#include "Platform/AFX/CFile.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"

namespace BWGlobalMFC {

namespace {

// lstat describes the link itself where stat would describe its target, so a dangling link is
// recognised too. A path that cannot be examined counts as no link.
bool IsLink(const CString& path) {
  struct stat info {};
  return ::lstat(platform::ToFsPath(path.str()).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool IsFolder(const CString& path) {
  DWORD attributes = GetFileAttributesW(path);
  // INVALID_FILE_ATTRIBUTES has all bits set, so the directory bit alone would report a missing
  // path as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void LogRemoveFailure() {
  // The error code is taken before anything else, since the calls below may replace it.
  DWORD error = GetLastError();
  char16_t text[512] = {};
  BWGetErrorMessage(text, error, 512);
  CString line;
  line.Format(u"Failed to remove Folder: Error: (%d) - %s", static_cast<int>(error), text);
  WriteLogLine(line);
}

// The hidden bit is dropped together with the read-only bit (0x23 becomes 0x20), but a file that
// is merely hidden is left as it is.
void ClearReadOnly(const CString& path) {
  DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    SetFileAttributesW(path, attributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  }
}

}  // namespace

int BWCreateFolder(CString path) { return BWCreateFolder_(path); }

// Works upwards by recursion, then creates on the way back. With only "/a" present, "/a/b/c" first
// calls itself for "/a/b", whose parent exists, and then makes "c". The parent's result is not
// examined: if it failed, CreateDirectoryW fails here as well.
int BWCreateFolder_(CString path) {
  path = WithoutTrailingSeparator(path);
  if (path.IsEmpty() || IsFolder(path)) return -1;
  CString parent = ParentFolder(path);
  if (!parent.IsEmpty() && !IsFolder(parent)) BWCreateFolder_(parent);
  return CreateDirectoryW(path, nullptr) ? 0 : -1;
}

int BWEnsureFolderIsCreated(LPCWSTR path, BOOL bIsFolder) {
  CString folder = bIsFolder ? CString(path) : ParentFolder(CString(path));
  if (folder.IsEmpty()) return 0;
  BWCreateFolder(folder);
  // The folder is looked up again because BWCreateFolder's -1 does not tell "already there" from
  // "could not be made".
  return IsFolder(WithoutTrailingSeparator(folder)) ? 1 : 0;
}

BOOL BWDeleteFileEx(const CString& path, BOOL bClearAttributes) {
  // Removing a link does not touch its target, so the read-only test is skipped for links.
  if (!IsLink(path)) {
    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      if (!bClearAttributes) {
        // Callers that read GetLastError find the code Windows gives for a read-only file.
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
      }
      ClearReadOnly(path);
    }
  }
  return DeleteFileW(path);
}

BOOL BWDeleteFolderEx(const CString& folder, BOOL bClearAttributes) {
  if (bClearAttributes) ClearReadOnly(folder);
  if (!RemoveDirectoryW(folder)) {
    LogRemoveFailure();
    return FALSE;
  }
  return TRUE;
}

// Goes through the entries depth first; a subfolder is emptied and removed by a call of this same
// function. One failure does not stop the work: it clears |complete| and the remaining entries are
// still tried.
BOOL BWEmptyDirectory(const CString& folder, BOOL bClearAttributes, BOOL bRecursive,
                      BOOL bRemoveFolder) {
  AFX_MANAGE_STATE(BWGlobalMFCModuleState());
  if (IsLink(folder)) {
    // Its contents live elsewhere: only the link itself may go.
    if (!bRemoveFolder) return FALSE;
    return DeleteFileW(folder);
  }
  CFileFind finder;
  if (!finder.FindFile(JoinPath(folder, u"*.*"))) return FALSE;
  bool complete = true;
  BOOL more = TRUE;
  while (more) {
    more = finder.FindNextFile();
    if (finder.IsDots()) continue;
    CString path = finder.GetFilePath();
    // This test must come before IsDirectory, because a link to a folder may also report itself as
    // a directory and would then be entered.
    if (finder.IsSymbolicLink()) {
      // The deletion stands left of &&, so it runs even when |complete| is already false. The
      // branches below keep the same order.
      complete = DeleteFileW(path) && complete;
    } else if (finder.IsDirectory()) {
      if (bRecursive) complete = BWEmptyDirectory(path, bClearAttributes, TRUE, TRUE) && complete;
    } else {
      complete = BWDeleteFileEx(path, bClearAttributes) && complete;
    }
  }
  // The search is closed before the folder is removed, since Windows does not let a folder go
  // while a search handle on it is open.
  finder.Close();
  // This fails when anything is left inside, for example subfolders skipped without bRecursive.
  if (bRemoveFolder && !RemoveDirectoryW(folder)) {
    LogRemoveFailure();
    return FALSE;
  }
  return complete ? TRUE : FALSE;
}

int BWCopyFolder(const CString& source, const CString& target, BOOL bRecursive) {
  AFX_MANAGE_STATE(BWGlobalMFCModuleState());
  std::error_code error;
  auto from = std::filesystem::weakly_canonical(platform::ToFsPath(source.str()), error);
  auto to = std::filesystem::weakly_canonical(platform::ToFsPath(target.str()), error);
  // The paths are compared element by element after links and ".." are resolved. From "/a/b" to
  // "/a/b/c" the source is used up, so the copy is refused; "/a/bc" differs in its second name and
  // is allowed. A target equal to the source is refused too.
  auto [end, ignored] = std::mismatch(from.begin(), from.end(), to.begin(), to.end());
  if (end == from.end()) return 0;  // the copy would copy itself without end
  if (!IsFolder(target)) BWCreateFolder(target);
  CFileFind finder;
  if (!finder.FindFile(JoinPath(source, u"*.*"))) return 0;
  bool complete = IsFolder(target);
  BOOL more = TRUE;
  while (more) {
    more = finder.FindNextFile();
    if (finder.IsDots()) continue;
    CString into = JoinPath(target, finder.GetFileName());
    if (finder.IsDirectory()) {
      if (!bRecursive) continue;
      // A linked folder is skipped and makes the result 0, but only in a recursive copy; otherwise
      // the line above has already passed over it.
      if (finder.IsSymbolicLink()) {
        complete = false;
        continue;
      }
      complete = BWCopyFolder(finder.GetFilePath(), into, TRUE) == 1 && complete;
    } else {
      // FALSE is CopyFileW's "fail if exists" argument, so an existing file is replaced.
      complete = CopyFileW(finder.GetFilePath(), into, FALSE) && complete;
    }
  }
  return complete ? 1 : 0;
}

BOOL BWRenameFile(LPCWSTR from, LPCWSTR to) {
  AFX_MANAGE_STATE(BWGlobalMFCModuleState());
  try {
    CFile::Rename(from, to);
    return TRUE;
  } catch (CFileException* e) {
    char16_t cause[260] = {};
    e->GetErrorMessage(cause, 260);
    // MFC exceptions caught by pointer must be released with Delete, and the text has to be
    // fetched before that.
    e->Delete();
    WriteLogLine(u"Cant rename file");
    CString line;
    line.Format(u"Failed to rename: %s TO %s\nCause: %s", from, to, cause);
    WriteLogLine(line);
    return FALSE;
  }
}

BOOL BWGetFileFindData(const CString& path, WIN32_FIND_DATAW& data) {
  HANDLE find = FindFirstFileW(path, &data);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  FindClose(find);
  return TRUE;
}

ULONGLONG BWGetFileSize(const CString& path) {
  LONGLONG ignored = 0;
  return BWGetFileSizeDate(path, ignored);
}

// A result of 0 can mean an empty file as well as a missing one; BWGetFileModificationDate reports
// the difference.
ULONGLONG BWGetFileSizeDate(const CString& path, LONGLONG& lastWrite) {
  WIN32_FIND_DATAW data{};
  if (!BWGetFileFindData(path, data)) return 0;
  lastWrite = static_cast<LONGLONG>(platform::FileTimeToTicks(data.ftLastWriteTime));
  // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32. High 1
  // and low 5 give 4294967301.
  return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

BOOL BWGetFileModificationDate(const CString& path, LONGLONG& lastWrite) {
  WIN32_FIND_DATAW data{};
  if (!BWGetFileFindData(path, data)) return FALSE;
  lastWrite = static_cast<LONGLONG>(platform::FileTimeToTicks(data.ftLastWriteTime));
  return TRUE;
}

BOOL IsJunctionPoint(CFileFind& found) {
  return found.MatchesMask(FILE_ATTRIBUTE_REPARSE_POINT) && found.IsHidden() && found.IsSystem();
}

ULONGLONG GetDiskFreeSpaceEx1(CString path, BOOL bTotal) {
  // The file system of the nearest existing folder on the path, as the drive that holds it.
  CString existing = WithoutTrailingSeparator(path);
  // Climbs until something exists: for "/mnt/a/b" with only "/mnt" present, "/mnt" is asked. A
  // relative path with no existing part ends empty and gives 0.
  while (!existing.IsEmpty() && GetFileAttributesW(existing) == INVALID_FILE_ATTRIBUTES) {
    existing = ParentFolder(existing);
  }
  if (existing.IsEmpty()) return 0;
  ULARGE_INTEGER available{}, total{}, free{};
  if (!GetDiskFreeSpaceExW(existing, &available, &total, &free)) return 0;
  // |available| is what the caller may use, which quotas or reserved blocks can make smaller than
  // |free|.
  return bTotal ? total.QuadPart : available.QuadPart;
}

}  // namespace BWGlobalMFC

/*
 * Serves a folder walk from a snapshot instead of a live directory stream. FindFirstFileW splits
 * the pattern into folder and mask, keeps the names MatchesWildcard accepts, has FillEntry stat
 * each one, sorts the results and stores them in a FindObject behind a handle. FindNextFileW then
 * only moves that object's cursor, touching no disk, until FindClose gives the handle up.
 */
#include "Platform/Win32/FindFile.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <vector>

#include "Platform/Win32/CaseMapping.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/HandleTable.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/WinError.h"

namespace fs = std::filesystem;

namespace platform {

bool MatchesWildcard(std::u16string_view mask, std::u16string_view name) {
  // "*.*" is Windows' way of saying "everything", names without a dot included.
  if (mask == u"*.*") return true;
  // Iterative matching with backtracking to the last '*': linear in practice, no recursion.
  std::size_t m = 0, n = 0, starMask = std::u16string_view::npos, starName = 0;
  // On a mismatch the last '*' takes one more character and matching resumes after it. Mask "*ab"
  // on "aab": 'a' matches, 'b' fails against the second 'a', so the star takes the first 'a' and
  // "ab" matches the rest.
  while (n < name.size()) {
    // Tested before the literal comparison, so a '*' in the mask acts as a wildcard even where the
    // name itself holds a '*'.
    if (m < mask.size() && mask[m] == u'*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && (mask[m] == u'?' || ToUpper16(mask[m]) == ToUpper16(name[n]))) {
      ++m;
      ++n;
    } else if (starMask != std::u16string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  // Mask characters left over mean the name was too short: "a?" does not match "a".
  return m == mask.size();
}

}  // namespace platform

namespace {

// The matches of one walk, read at its start.
class FindObject : public platform::KernelObject {
 public:
  // Filled before the handle exists and not changed afterwards, so reading it needs no lock of its
  // own.
  std::vector<WIN32_FIND_DATAW> entries;
  std::size_t next = 0;
  std::mutex nextMutex;  // guards next
};

bool FillEntry(const fs::path& folder, const std::string& name, const std::u16string& name16,
               WIN32_FIND_DATAW& data) {
  // Leaves room for the terminator, which comes from the zeroing below because the copy at the end
  // writes none. Longer names are left out of the listing.
  if (name16.size() >= MAX_PATH) return false;
  data = WIN32_FIND_DATAW{};
  fs::path full = folder / name;
  struct stat info {};
  // stat fails on a dangling link, where lstat still describes the link itself. Both fail when the
  // entry vanished after readdir, and it is then skipped.
  if (::stat(full.c_str(), &info) != 0 && ::lstat(full.c_str(), &info) != 0) return false;
  DWORD attributes = 0;
  if (S_ISDIR(info.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (!(info.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  data.dwFileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  data.ftCreationTime = platform::UnixNanosToFileTime(info.st_ctim.tv_sec, info.st_ctim.tv_nsec);
  data.ftLastAccessTime = platform::UnixNanosToFileTime(info.st_atim.tv_sec, info.st_atim.tv_nsec);
  data.ftLastWriteTime = platform::UnixNanosToFileTime(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
  // The size is split into two 32-bit halves: 5 GiB (0x140000000) gives high 1 and low 0x40000000.
  ULONGLONG size = S_ISREG(info.st_mode) ? static_cast<ULONGLONG>(info.st_size) : 0;
  data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  std::copy(name16.begin(), name16.end(), data.cFileName);
  return true;
}

std::u16string UpperKey(const char16_t* name) {
  std::u16string key(name);
  for (auto& ch : key) ch = platform::ToUpper16(ch);
  return key;
}

}  // namespace

// |data| is written only on success; each failure returns before touching it.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string text(pattern);
  auto separator = text.find_last_of(u"\\/");
  std::u16string mask = separator == std::u16string::npos ? text : text.substr(separator + 1);
  // The separator stays on the folder part, so "/x" yields the root "/" and not an empty path.
  fs::path folder = separator == std::u16string::npos
                        ? fs::path(".")
                        : platform::ToFsPath(std::u16string_view(text).substr(0, separator + 1));
  if (folder.empty()) folder = "/";
  // A pattern ending in a separator names no entry to look for.
  if (mask.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) {
    int err = errno;
    SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                 : platform::ErrnoToWinError(err));
    return INVALID_HANDLE_VALUE;
  }
  auto find = std::make_shared<FindObject>();
  while (dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    std::u16string name16 = platform::Utf8ToUtf16(name);
    if (!platform::MatchesWildcard(mask, name16)) continue;
    WIN32_FIND_DATAW found;
    if (FillEntry(folder, name, name16, found)) find->entries.push_back(found);
  }
  // Also reached when names matched but FillEntry rejected them all.
  if (find->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::sort(find->entries.begin(), find->entries.end(),
            [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
              return UpperKey(a.cFileName) < UpperKey(b.cFileName);
            });
  *data = find->entries[0];
  // Entry 0 has just been handed out, so the next call starts at 1.
  find->next = 1;
  SetLastError(ERROR_SUCCESS);
  return platform::HandleTable::Instance().Insert(std::move(find));
}

BOOL FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW data) {
  auto find = platform::HandleTable::Instance().Get<FindObject>(handle);
  if (!find) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Reading and advancing the cursor under one lock keeps two threads sharing a handle from
  // getting the same entry.
  std::lock_guard lock(find->nextMutex);
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = find->entries[find->next++];
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  if (!platform::HandleTable::Instance().CloseAs<FindObject>(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

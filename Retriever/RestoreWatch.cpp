#include "Retriever/RestoreWatch.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include "Common/Utility/ReArchiveFolderLock.h"
#include "Common/Utility/RequestPipe.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/WinError.h"

namespace {

// The files still waiting in the folder: 0 once the folder is gone, nothing when it cannot be
// listed (that is no sign that the add-in took them).
std::optional<size_t> FilesIn(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) {
    if (error == std::errc::no_such_file_or_directory) return 0;
    return std::nullopt;
  }
  size_t count = 0;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) return std::nullopt;
    ++count;
  }
  return count;
}

}  // namespace

size_t AwaitRestore(const CString& strFolder, std::chrono::milliseconds idle) {
  using Clock = std::chrono::steady_clock;
  const std::filesystem::path folder = platform::ToFsPath(strFolder.GetString());
  size_t left = FilesIn(folder).value_or(SIZE_MAX);
  Clock::time_point lastProgress = Clock::now();
  while (left > 0 && Clock::now() - lastProgress < idle) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::optional<size_t> now = FilesIn(folder);
    if (!now) continue;
    if (*now < left) lastProgress = Clock::now();
    left = *now;
  }
  return left;
}

WITHDRAWAL WithdrawRestore(const CString& strFolder, CString& strKeptFolder, size_t& left) {
  const CReArchiveFolderLock hold(strFolder);
  if (!hold.IsHeld()) return WITHDRAWAL::kImporting;
  const std::filesystem::path folder = platform::ToFsPath(strFolder.GetString());
  left = FilesIn(folder).value_or(SIZE_MAX);
  if (left == 0) return WITHDRAWAL::kRestored;
  // A new name beside the old one, reserved as a file first: the folder takes its place in one
  // rename that never replaces what another made there meanwhile.
  const CString strParent = platform::FromFsPath(folder.parent_path());
  for (int nTries = 0; nTries < 10; ++nTries) {
    char16_t szName[MAX_PATH] = {};
    if (GetTempFileNameW(strParent.GetString(), kRetrieverPrefix, 0, szName) == 0) break;
    DeleteFileW(szName);
    if (MoveFileExW(strFolder.GetString(), szName, 0)) {
      strKeptFolder = szName;
      return WITHDRAWAL::kWithdrawn;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return WITHDRAWAL::kFailed;
}

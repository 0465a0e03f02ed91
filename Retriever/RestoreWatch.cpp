#include "Retriever/RestoreWatch.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include "Platform/Win32/FilePath.h"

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

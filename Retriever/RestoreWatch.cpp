#include "Retriever/RestoreWatch.h"

#include <filesystem>
#include <system_error>
#include <thread>

#include "Platform/Win32/FilePath.h"

namespace {

// The files still waiting in the folder; 0 once the folder is gone.
size_t FilesIn(const std::filesystem::path& folder) {
  std::error_code error;
  size_t count = 0;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error))
    ++count;
  return count;
}

}  // namespace

size_t AwaitRestore(const CString& strFolder, std::chrono::milliseconds idle) {
  using Clock = std::chrono::steady_clock;
  const std::filesystem::path folder = platform::ToFsPath(strFolder.GetString());
  size_t left = FilesIn(folder);
  Clock::time_point lastProgress = Clock::now();
  while (left > 0 && Clock::now() - lastProgress < idle) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const size_t now = FilesIn(folder);
    if (now < left) lastProgress = Clock::now();
    left = now;
  }
  return left;
}

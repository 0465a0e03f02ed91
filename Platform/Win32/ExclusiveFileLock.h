// Stands in for a lock file as Windows programs keep one (a file opened without sharing and with
// FILE_FLAG_DELETE_ON_CLOSE): one holder at a time, across processes. Here an exclusive flock on
// a file the holder makes, which the kernel lets go when the holder's process ends however it
// ends (a kill -9 included). The holder removes the file when it lets go, so that nothing stays
// behind in the folder; a taker that finds its locked file removed or replaced meanwhile takes
// the new one, so two holders never lock two different files of one name. Not provided: waiting
// inside the call (a caller that must be able to give up polls TryTake), shared holders,
// recursion.
#pragma once

#include <filesystem>

#include "Platform/Win32/UniqueFd.h"

namespace platform {

class ExclusiveFileLock {
 public:
  explicit ExclusiveFileLock(std::filesystem::path file) : m_file(std::move(file)) {}
  ~ExclusiveFileLock() { Release(); }
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

  enum class Result { Taken, HeldElsewhere, Failed };
  // Takes the lock without waiting (Taken also when this object holds it already). HeldElsewhere
  // while another holder has it; Failed, with |error| the errno, when the file cannot be made or
  // locked (a missing folder, no access).
  Result TryTake(int& error);
  bool Held() const { return m_fd.valid(); }
  // Removes the file and lets go of the lock; nothing when not held.
  void Release();

 private:
  std::filesystem::path m_file;
  UniqueFd m_fd;  // valid while the lock is held
};

}  // namespace platform

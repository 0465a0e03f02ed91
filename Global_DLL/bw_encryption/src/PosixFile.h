// The few POSIX file calls the library makes, with their partial transfers and EINTR handled in
// one place. Failures leave errno set for the caller to translate.
#pragma once

#include <cstddef>

namespace bw::posix {

// Owns a file descriptor and closes it on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return m_fd; }
  explicit operator bool() const { return m_fd >= 0; }
  int Release();
  // Closes now and reports the outcome: false with errno set when close failed.
  bool Close();

 private:
  int m_fd = -1;
};

// Reads until `size` bytes arrived or the file ends; the count read, or -1 on error.
long long ReadUpTo(int fd, void* buffer, std::size_t size);
// Writes all `size` bytes; false on any error (a short write of a full disk included).
bool WriteAll(int fd, const void* buffer, std::size_t size);
// Moves the file position; false on error.
bool Seek(int fd, long long offset);

}  // namespace bw::posix

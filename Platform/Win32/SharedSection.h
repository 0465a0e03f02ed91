// Stands in for a program's shared data section (a "#pragma data_seg" section marked shared): a
// few bytes that every running process of the program sees. Here it is a small file in the
// per-user runtime folder mapped into each process. Like the section, it starts zeroed whenever no
// process of the program runs, also after one ended without cleaning up: every process holds a
// shared lock on the file while it has it mapped, and the first one in (the only one that can take
// the lock exclusively) zeroes it.
// Not provided: sections of other users, more than one section per name and process.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace platform {

class SharedSection {
 public:
  // Maps the section |name| of |wordCount| 32-bit words. IsOpen tells whether that worked.
  SharedSection(std::u16string_view name, std::size_t wordCount);
  ~SharedSection();
  SharedSection(const SharedSection&) = delete;
  SharedSection& operator=(const SharedSection&) = delete;

  bool IsOpen() const { return m_words != nullptr; }
  // The word at |index| (< wordCount), shared with every process that maps the section; use its
  // atomic operations (the interlocked calls of the program).
  std::atomic<std::int32_t>& Word(std::size_t index) { return m_words[index]; }

 private:
  int m_fd = -1;
  std::size_t m_bytes = 0;
  std::atomic<std::int32_t>* m_words = nullptr;
};

}  // namespace platform

/*
 * Polls a condition every 10 ms against a steady-clock deadline, and reads a growing file's lines
 * on top of that.
 */
#include "tests/Support/WaitFor.h"

#include <fstream>
#include <thread>

namespace tamber::test {

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Tested before the deadline, so even a zero limit checks once.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::vector<std::string> WaitForLines(const std::filesystem::path& record, std::size_t count,
                                      std::chrono::milliseconds limit) {
  std::vector<std::string> lines;
  WaitFor(
      [&] {
        // Each poll rereads the file from its start, so earlier lines must go.
        lines.clear();
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines.size() >= count;
      },
      limit);
  return lines;
}

}  // namespace tamber::test

// Waiting, bounded, for what another process or thread does on its own time: a condition polled
// until it holds, or the lines a recording program appends to a file.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tamber::test {

// True as soon as |condition| holds; false when it still does not after |limit| (polled).
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// The lines of |record| once it holds at least |count| of them, or what it holds after |limit|.
std::vector<std::string> WaitForLines(const std::filesystem::path& record, std::size_t count,
                                      std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace tamber::test

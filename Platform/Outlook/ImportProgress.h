// Progress of a long import as a person at a terminal sees it: one line, rewritten in place at
// most a few times a second, with the count so far and the rate. When the output is not a
// terminal (a log, a pipe, a test) nothing is written until the summary, so logs stay readable.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <ostream>

namespace platform::outlook {

class ImportProgress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `isTerminal` says whether `out` is a terminal; `clock` is injectable for tests.
  ImportProgress(std::ostream& out, bool isTerminal, Clock clock = std::chrono::steady_clock::now);

  // Called after each message with the number handled so far (stored or found there already).
  void Update(std::size_t done);
  // Clears the progress line (on a terminal), before a message about a skipped file or the
  // summary is printed; the next Update draws it again.
  void Clear();

  double ElapsedSeconds() const;
  // Messages per second over the whole import so far; 0 before any time has passed.
  double Rate(std::size_t done) const;

 private:
  std::ostream& m_out;
  bool m_isTerminal;
  Clock m_clock;
  std::chrono::steady_clock::time_point m_start;
  std::chrono::steady_clock::time_point m_lastShown;
  bool m_shown = false;
};

}  // namespace platform::outlook

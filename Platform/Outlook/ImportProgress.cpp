/*
 * Draws a one-line import counter on a stream and works out elapsed time and rate from the clock
 * it is given. A drawn line stays marked as shown until Clear runs, and that mark decides whether
 * the next Update is throttled.
 */
#include "Platform/Outlook/ImportProgress.h"

#include <cstdio>

namespace platform::outlook {
namespace {
constexpr auto kInterval = std::chrono::milliseconds(250);
}

ImportProgress::ImportProgress(std::ostream& out, bool isTerminal, Clock clock)
    : m_out(out), m_isTerminal(isTerminal), m_clock(std::move(clock)), m_start(m_clock()) {}

void ImportProgress::Update(std::size_t done) {
  if (!m_isTerminal) return;
  auto now = m_clock();
  // Throttling applies only while a line is on screen: after Clear the next Update draws at once,
  // even 10 ms after the last one.
  if (m_shown && now - m_lastShown < kInterval) return;
  m_lastShown = now;
  m_shown = true;
  char line[96];
  std::snprintf(line, sizeof line, "\r%zu messages (%.0f messages/s)\x1b[K", done, Rate(done));
  m_out << line << std::flush;
}

void ImportProgress::Clear() {
  if (m_isTerminal && m_shown) m_out << "\r\x1b[K" << std::flush;
  m_shown = false;
}

double ImportProgress::ElapsedSeconds() const {
  return std::chrono::duration<double>(m_clock() - m_start).count();
}

double ImportProgress::Rate(std::size_t done) const {
  double seconds = ElapsedSeconds();
  return seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
}

}  // namespace platform::outlook

// Helpers for the tests of the web search: loopback HTTP requests, a port held by the test, a
// recorder that stands in for the browser, and bounded waiting.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/Support/WaitFor.h"

namespace tamber::test {

// The status code of "GET |path|" on 127.0.0.1:|port| (HTTP/1.0), or -1 when no answer came
// within a few seconds.
int HttpGetStatus(int port, const std::string& path);

// True once GET |path| on the loopback |port| answers with status 200, tried until |limit|: a
// server that has just begun to listen may still be starting its workers.
bool ServesPage(int port, const std::string& path, std::chrono::milliseconds limit);

// Whether something accepts connections on 127.0.0.1:|port|.
bool PortAnswers(int port);

// Holds the first port from |first| upward that it can listen on, for its whole life.
class PortHolder {
 public:
  explicit PortHolder(int first);
  ~PortHolder();
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;
  int port() const { return m_port; }

 private:
  int m_fd = -1;
  int m_port = 0;
};

// Points TAMBER_OPENER at a script in |folder| that records each address it is asked to open,
// one a line; unsets the variable when it goes.
class OpenerRecorder {
 public:
  explicit OpenerRecorder(const std::filesystem::path& folder);
  ~OpenerRecorder();
  OpenerRecorder(const OpenerRecorder&) = delete;
  OpenerRecorder& operator=(const OpenerRecorder&) = delete;
  std::vector<std::string> Lines() const;

 private:
  std::filesystem::path m_record;
};

// The whole of a file under /proc; empty when the process has gone meanwhile.
std::string ReadProcFile(const std::filesystem::path& file);

// Whether a process of the process group led by |leader| is still alive (zombies do not count).
bool ProcessGroupAlive(int leader);

// The port of an address "http://127.0.0.1:<port>/..."; 0 when it has none.
int PortOfAddress(const std::string& address);

}  // namespace tamber::test

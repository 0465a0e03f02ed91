/*
 * Talks to loopback servers over plain sockets, occupies a port, records opened addresses through
 * a generated shell script and looks up processes in /proc. HttpGetStatus makes one request and
 * ServesPage repeats it through WaitFor. PortHolder and OpenerRecorder tie a listening socket and
 * an environment variable to an object's lifetime.
 */
#include "tests/Support/WebSearchSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace tamber::test {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<unsigned short>(port));
  return address;
}

}  // namespace

int HttpGetStatus(int port, const std::string& path) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // The five seconds bound each send or receive call, not the whole exchange.
  timeval limit{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
  sockaddr_in address = Loopback(port);
  int status = -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    // With HTTP/1.0 and no keep-alive the server closes after its answer, which ends the receive
    // loop.
    std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
      std::string answer;
      char buffer[4096];
      ssize_t got;
      while ((got = ::recv(fd, buffer, sizeof(buffer), 0)) > 0) answer.append(buffer, got);
      // "HTTP/1.1 200 OK"
      if (answer.rfind("HTTP/", 0) == 0 && answer.size() > 12) {
        // "HTTP/1.1 " takes nine characters, so the three digits start at index 9 and the example
        // gives 200.
        status = std::atoi(answer.substr(9, 3).c_str());
      }
    }
  }
  ::close(fd);
  return status;
}

bool ServesPage(int port, const std::string& path, std::chrono::milliseconds limit) {
  return WaitFor([&] { return HttpGetStatus(port, path) == 200; }, limit);
}

bool PortAnswers(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(port);
  bool answers = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return answers;
}

PortHolder::PortHolder(int first) {
  // Tries 200 ports, so 8000 covers 8000 to 8199. If none can be had, port() stays 0 and the
  // destructor closes nothing.
  for (int port = first; port < first + 200; ++port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::listen(fd, 4) == 0) {
      m_fd = fd;
      m_port = port;
      return;
    }
    ::close(fd);
  }
}

PortHolder::~PortHolder() {
  if (m_fd >= 0) ::close(m_fd);
}

OpenerRecorder::OpenerRecorder(const std::filesystem::path& folder)
    : m_record(folder / "opened.txt") {
  std::filesystem::path script = folder / "opener.sh";
  {
    std::ofstream out(script);
    // The address is passed to printf as an argument, not as the format, so percent signs in it
    // are recorded unchanged.
    out << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << m_record.string() << "'\n";
  }
  ::chmod(script.c_str(), 0700);
  ::setenv("TAMBER_OPENER", script.c_str(), 1);
}

OpenerRecorder::~OpenerRecorder() { ::unsetenv("TAMBER_OPENER"); }

std::vector<std::string> OpenerRecorder::Lines() const {
  std::vector<std::string> lines;
  std::ifstream in(m_record);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string ReadProcFile(const std::filesystem::path& file) {
  // A process may end while it is read: its files then fail to read, which means "gone".
  try {
    std::ifstream in(file, std::ios::binary);
    // Read to the end of the stream, since files under /proc commonly report a size of 0.
    return std::string(std::istreambuf_iterator<char>(in), {});
  } catch (const std::exception&) {
    return {};
  }
}

bool ProcessGroupAlive(int leader) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::string line = ReadProcFile(entry.path() / "stat");
    // Entries of /proc without a readable stat file are skipped here, like processes that have
    // gone.
    if (line.empty()) continue;
    // "pid (name) state parent group ...": the name may hold anything, so read after its end.
    auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) continue;
    // For "12 (a) b) S 1 12" the last ')' is found and the rest read is "S 1 12": state S, parent
    // 1, group 12.
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    long parent = 0, group = 0;
    rest >> state >> parent >> group;
    if (group == leader && state != 'Z') return true;
  }
  return false;
}

int PortOfAddress(const std::string& address) {
  const std::string prefix = "http://127.0.0.1:";
  if (address.rfind(prefix, 0) != 0) return 0;
  return std::atoi(address.substr(prefix.size()).c_str());
}

}  // namespace tamber::test

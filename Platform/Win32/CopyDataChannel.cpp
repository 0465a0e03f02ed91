/*
 * Carries a copy-data message and its answer between two processes over a local packet socket. The
 * sender connects, sends a header and its data as one packet, and waits for a 64-bit reply. On the
 * other side a thread accepts one connection at a time, checks the peer and the packet's length,
 * passes the data to the window and sends back what the window returned. Both ends derive the
 * socket's path from the channel name and check that the other runs under the same user.
 * Destroying the listener wakes its thread through a pipe and joins it.
 */
#include "Platform/Win32/CopyDataChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "Platform/Win32/CString.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/PrivateFolders.h"

namespace platform {
namespace {

// Limits the sender and sizes the listener's buffer, so both sides must agree on it.
constexpr std::size_t kMaxPayload = 64 * 1024;
constexpr int kPeerReadMs = 2000;  // a connected sender has this long to send its message

// Copied as raw memory, padding included, so both programs must be built with the same layout.
struct Header {
  std::uint64_t dwData;
  std::uint32_t cbData;
};

// Empty without a runtime folder; FillAddress then refuses it, which makes both listening and
// sending fail.
std::string ChannelPath(std::u16string_view name) {
  std::filesystem::path folder = RuntimeFolder();
  if (folder.empty()) return {};
  return (folder / ("copydata-" + CString(std::u16string(name)).ToUtf8())).string();
}

// The path must fit with its terminator: where sun_path has 108 bytes, 107 characters are the
// most.
bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// True also when the peer has hung up, so the recv that follows decides whether data came. False
// on time-out or error.
bool WaitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  int rc;
  while ((rc = ::poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
  }
  return rc > 0;
}

// The kernel supplies these credentials, not the peer's message.
bool PeerIsThisUser(int fd) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
         credentials.uid == ::geteuid();
}

}  // namespace

CopyDataListener::CopyDataListener(std::u16string_view name, HWND hwnd)
    : m_hwnd(hwnd), m_path(ChannelPath(name)) {
  sockaddr_un address;
  if (!FillAddress(m_path, address)) return;
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // A socket file left by a process that ended is taken over; a live listener keeps its name.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 &&
      errno == EADDRINUSE) {
    // Connecting succeeds only while somebody listens on the file, which tells a live listener
    // from a leftover.
    int probe = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    bool alive =
        probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (probe >= 0) ::close(probe);
    if (alive || ::unlink(m_path.c_str()) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
      ::close(fd);
      return;
    }
  }
  // The mode is set before listen, and connecting is refused until then, so no peer gets in under
  // wider permissions.
  if (::chmod(m_path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0 ||
      ::pipe2(m_wakePipe, O_CLOEXEC) != 0) {
    ::close(fd);
    return;
  }
  // Set only once everything is ready: IsListening and the destructor take a valid m_fd to mean
  // that the pipe and the thread exist too. The thread reads it, so it must be set before the
  // start.
  m_fd = fd;
  m_thread = std::thread([this] { Serve(); });
}

CopyDataListener::~CopyDataListener() {
  if (m_fd < 0) return;
  char wake = 1;
  (void)::write(m_wakePipe[1], &wake, 1);
  // The descriptors may be closed only after the join, since Serve uses them until it returns.
  m_thread.join();
  ::close(m_fd);
  ::close(m_wakePipe[0]);
  ::close(m_wakePipe[1]);
  ::unlink(m_path.c_str());
}

void CopyDataListener::Serve() {
  for (;;) {
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the socket, so stopping wins over connections still waiting.
    if (fds[1].revents != 0) return;
    int peer = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) continue;
    // A packet socket keeps message boundaries, so one recv into this buffer takes a whole
    // message.
    std::vector<BYTE> packet(sizeof(Header) + kMaxPayload);
    ssize_t got = -1;
    if (PeerIsThisUser(peer) && WaitReadable(peer, kPeerReadMs)) {
      got = ::recv(peer, packet.data(), packet.size(), 0);
    }
    Header header{};
    if (got >= static_cast<ssize_t>(sizeof(Header))) {
      std::memcpy(&header, packet.data(), sizeof(header));
    }
    // The stated size must match what arrived: 5 bytes of data need sizeof(Header) + 5 received
    // bytes. Otherwise the peer is closed without a reply and its sender gets false. A message
    // without data is valid.
    if (got >= static_cast<ssize_t>(sizeof(Header)) &&
        header.cbData == static_cast<std::size_t>(got) - sizeof(Header)) {
      COPYDATASTRUCT copyData{};
      copyData.dwData = static_cast<ULONG_PTR>(header.dwData);
      copyData.cbData = header.cbData;
      copyData.lpData = header.cbData != 0 ? packet.data() + sizeof(Header) : nullptr;
      // Blocks until the window has answered; lpData points into the packet, so it is valid only
      // during this call.
      LRESULT answer = SendMessageW(m_hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copyData));
      std::int64_t reply = answer;
      (void)::send(peer, &reply, sizeof(reply), MSG_NOSIGNAL);
    }
    ::close(peer);
  }
}

// False does not prove that the window missed the message: after a time-out it may still be
// delivered, with the answer lost.
bool SendCopyData(std::u16string_view name, ULONG_PTR dwData, const std::vector<BYTE>& data,
                  DWORD timeoutMs, LRESULT* result) {
  sockaddr_un address;
  if (data.size() > kMaxPayload || !FillAddress(ChannelPath(name), address)) return false;
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      PeerIsThisUser(fd)) {
    Header header{static_cast<std::uint64_t>(dwData), static_cast<std::uint32_t>(data.size())};
    std::vector<BYTE> packet(sizeof(header) + data.size());
    std::memcpy(packet.data(), &header, sizeof(header));
    if (!data.empty()) std::memcpy(packet.data() + sizeof(header), data.data(), data.size());
    std::int64_t reply = 0;
    if (::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(packet.size()) &&
        WaitReadable(fd, static_cast<int>(timeoutMs)) &&
        ::recv(fd, &reply, sizeof(reply), 0) == static_cast<ssize_t>(sizeof(reply))) {
      if (result != nullptr) *result = static_cast<LRESULT>(reply);
      ok = true;
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace platform

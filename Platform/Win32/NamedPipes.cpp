// Message pipes over AF_UNIX SOCK_SEQPACKET sockets in the private runtime folder. Blocking calls
// wait in poll() on their socket and on the pipe's cancel descriptor (an eventfd), so that
// CancelIoEx from another thread ends them.
#include "Platform/Win32/NamedPipes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "Platform/Win32/IoChannel.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/PrivateFolders.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/UniqueFd.h"
#include "Platform/Win32/WinError.h"

namespace platform {
namespace {

constexpr std::u16string_view kPipePrefix = u"\\\\.\\pipe\\";
constexpr int kWaitingClients = 64;

// How many upcoming Connect calls are to fail, and with which error. Both are atomics because they
// are set without a pipe's lock and read by whichever thread is connecting.
std::atomic<int> g_failNextConnects{0};
std::atomic<DWORD> g_connectFailure{0};

// Takes one of the failures that FailNextPipeConnects asked for; 0 when none is left.
DWORD TakeConnectFailure() {
  // A failed exchange reloads |failures|, so threads connecting at once each use up a separate
  // failure. After FailNextPipeConnects(2, e) two calls get e and the third gets 0, and the count
  // never drops below 0.
  int failures = g_failNextConnects.load();
  while (failures > 0 && !g_failNextConnects.compare_exchange_weak(failures, failures - 1)) {
  }
  return failures > 0 ? g_connectFailure.load() : 0;
}

// Lets a caller set the last error and leave in one return statement. It also serves functions
// returning bool, where FALSE converts to false.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Fills |address| for bind or connect; false for an empty path or one that does not fit.
bool MakeAddress(const std::filesystem::path& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // The terminator must fit too, hence >=. On Linux sun_path holds 108 bytes, so a path of 107
  // bytes is the longest accepted.
  if (text.empty() || text.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// Sends and receives whole messages on one connected socket.
class PipeConnection {
 public:
  // One message into |buffer|: TRUE when it fitted; FALSE with ERROR_MORE_DATA when it was cut
  // (|read| = toRead), ERROR_BROKEN_PIPE when the other end has closed.
  static BOOL Receive(int fd, void* buffer, DWORD toRead, DWORD* read) {
    ssize_t got;
    do {
      // On a SOCK_SEQPACKET socket MSG_TRUNC makes recv return the full length of the message even
      // when less was copied. That is the only sign that a message was cut.
      got = ::recv(fd, buffer, toRead, MSG_TRUNC);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return Fail(errno == ECONNRESET ? ERROR_BROKEN_PIPE : ErrnoToWinError(errno));
    if (got == 0) return Fail(ERROR_BROKEN_PIPE);
    // The part that did not fit is gone, because recv takes the whole message off the socket. With
    // toRead = 16 and a message of 40 bytes, |read| becomes 16 and the other 24 bytes cannot be
    // fetched by another call.
    if (static_cast<size_t>(got) > toRead) {
      if (read) *read = toRead;
      return Fail(ERROR_MORE_DATA);
    }
    if (read) *read = static_cast<DWORD>(got);
    return TRUE;
  }
  static BOOL Send(int fd, const void* buffer, DWORD toWrite, DWORD* written) {
    ssize_t put;
    do {
      // Without MSG_NOSIGNAL, sending to a closed peer would raise SIGPIPE, which by default ends
      // the process. With it the call fails with EPIPE, reported below as ERROR_NO_DATA.
      put = ::send(fd, buffer, toWrite, MSG_NOSIGNAL);
    } while (put < 0 && errno == EINTR);
    if (put < 0) {
      const int err = errno;
      return Fail(err == EPIPE || err == ECONNRESET ? ERROR_NO_DATA : ErrnoToWinError(err));
    }
    if (written) *written = static_cast<DWORD>(put);
    return TRUE;
  }
};

// The end made by CreateNamedPipeW. It serves one client at a time: Connect accepts one, Read,
// Write and Peek use it, and Disconnect drops it so that Connect can take the next from the same
// listening socket.
class PipeServer final : public IoChannel {
 public:
  PipeServer(UniqueFd listener, UniqueFd cancel, std::filesystem::path socket)
      : m_listener(std::move(listener)), m_cancel(std::move(cancel)), m_socket(std::move(socket)) {}
  // Runs before the members are destroyed, so the name is gone from the folder before the
  // listening socket goes away.
  ~PipeServer() override { ::unlink(m_socket.c_str()); }

  // Holds m_callMutex through the whole wait for a client, so Read, Write, Peek and Disconnect
  // from other threads wait behind it. Only Cancel can interrupt it.
  BOOL Connect() {
    std::lock_guard lock(m_callMutex);
    if (m_client.valid()) return Fail(ERROR_PIPE_CONNECTED);
    if (!WaitReadable(m_listener.get())) return FALSE;
    UniqueFd client(::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client.valid()) return Fail(ErrnoToWinError(errno));
    // Checked after accept, so a requested failure uses up a real waiting client: its socket is
    // held only by the local |client| and is dropped on return.
    if (const DWORD failure = TakeConnectFailure()) return Fail(failure);
    ucred peer{};
    socklen_t size = sizeof(peer);
    // The kernel supplies the peer's user id, so the client cannot choose it. m_client is set only
    // after this test, which keeps Read and Write from ever using another user's connection.
    if (::getsockopt(client.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        peer.uid != ::getuid())
      return Fail(ERROR_ACCESS_DENIED);
    m_client = std::move(client);
    return TRUE;
  }
  BOOL Disconnect() {
    std::lock_guard lock(m_callMutex);
    if (!m_client.valid()) return Fail(ERROR_PIPE_NOT_CONNECTED);
    m_client.Reset();
    return TRUE;
  }
  // Must not take m_callMutex, since the blocked call it has to end is holding it. Cancelling is
  // permanent: m_cancelled is never cleared and the eventfd is never read, so later waits on this
  // pipe fail too.
  void Cancel() {
    m_cancelled = true;
    // An eventfd takes writes of exactly eight bytes and stays readable until read. A thread that
    // passed the m_cancelled test just before the flag was set therefore still wakes from poll.
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t put = ::write(m_cancel.get(), &one, sizeof(one));
  }

  BOOL Read(void* buffer, DWORD toRead, DWORD* read) override {
    std::lock_guard lock(m_callMutex);
    if (!m_client.valid()) return Fail(ERROR_PIPE_NOT_CONNECTED);
    // Waiting here rather than in recv is what lets Cancel end a Read that has no message yet.
    if (!WaitReadable(m_client.get())) return FALSE;
    return PipeConnection::Receive(m_client.get(), buffer, toRead, read);
  }
  BOOL Write(const void* buffer, DWORD toWrite, DWORD* written) override {
    std::lock_guard lock(m_callMutex);
    if (!m_client.valid()) return Fail(ERROR_PIPE_NOT_CONNECTED);
    return PipeConnection::Send(m_client.get(), buffer, toWrite, written);
  }
  // Messages are handed over whole when sent: nothing waits in a buffer of ours.
  BOOL Flush() override { return TRUE; }
  // Looks at the next message without removing it. It does not wait for data, but it does wait for
  // m_callMutex while another call holds it. An open connection with nothing to read gives TRUE
  // and zero counts.
  BOOL Peek(void* buffer, DWORD size, DWORD* read, DWORD* total, DWORD* left) {
    std::lock_guard lock(m_callMutex);
    if (m_cancelled) return Fail(ERROR_OPERATION_ABORTED);
    if (!m_client.valid()) return Fail(ERROR_PIPE_NOT_CONNECTED);
    // Gives recv a valid address when the caller passes no buffer; with length 0 nothing is
    // written to it.
    char none = 0;
    ssize_t got;
    do {
      // MSG_TRUNC: the message's whole length, however little of it is copied.
      got = ::recv(m_client.get(), buffer ? buffer : &none, buffer ? size : 0,
                   MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC);
    } while (got < 0 && errno == EINTR);
    if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
      return Fail(errno == ECONNRESET ? ERROR_BROKEN_PIPE : ErrnoToWinError(errno));
    if (got == 0) return Fail(ERROR_BROKEN_PIPE);
    // A negative |got| can only mean "no message yet" here, as other errors returned above. For a
    // message of 100 bytes and a buffer of 16, |read| is 16, |total| 100 and |left| 84.
    const DWORD length = got < 0 ? 0 : static_cast<DWORD>(got);
    const DWORD copied = buffer ? std::min(length, size) : 0;
    if (read) *read = copied;
    if (total) *total = length;
    if (left) *left = length - copied;
    return TRUE;
  }

 private:
  // Waits until |fd| can be read or the pipe is cancelled (FALSE, ERROR_OPERATION_ABORTED).
  bool WaitReadable(int fd) {
    for (;;) {
      if (m_cancelled) return Fail(ERROR_OPERATION_ABORTED);
      // No time limit: the wait ends only through |fd|, the cancel descriptor or an error.
      pollfd fds[2] = {{fd, POLLIN, 0}, {m_cancel.get(), POLLIN, 0}};
      int ready = ::poll(fds, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return Fail(ErrnoToWinError(errno));
      // Tested before |fd|, so cancellation wins even when a message or client is ready as well.
      if (m_cancelled || (fds[1].revents & POLLIN)) return Fail(ERROR_OPERATION_ABORTED);
      // Any event counts, not just POLLIN: a hang-up or socket error also ends the wait, and the
      // accept or recv that follows reports it.
      if (fds[0].revents) return true;
    }
  }

  UniqueFd m_listener;
  UniqueFd m_cancel;  // eventfd written by Cancel
  std::filesystem::path m_socket;
  std::atomic<bool> m_cancelled{false};
  std::mutex m_callMutex;  // serialises the blocking calls and guards m_client
  // Invalid while no client is connected, which is how the calls above detect that state.
  UniqueFd m_client;
};

// The end made by OpenPipeClient. It has no cancel descriptor, so Read blocks in recv until a
// message comes or the server closes the connection.
class PipeClient final : public IoChannel {
 public:
  explicit PipeClient(UniqueFd fd) : m_fd(std::move(fd)) {}
  BOOL Read(void* buffer, DWORD toRead, DWORD* read) override {
    std::lock_guard lock(m_callMutex);
    return PipeConnection::Receive(m_fd.get(), buffer, toRead, read);
  }
  BOOL Write(const void* buffer, DWORD toWrite, DWORD* written) override {
    std::lock_guard lock(m_callMutex);
    return PipeConnection::Send(m_fd.get(), buffer, toWrite, written);
  }
  BOOL Flush() override { return TRUE; }

 private:
  UniqueFd m_fd;
  std::mutex m_callMutex;  // serialises the calls on this end
};

// The returned shared_ptr keeps the server alive for the length of the caller's call, even if
// another thread closes the handle meanwhile.
std::shared_ptr<PipeServer> GetServer(HANDLE handle) {
  auto server = HandleTable::Instance().Get<PipeServer>(handle);
  if (!server) SetLastError(ERROR_INVALID_HANDLE);
  return server;
}

// A connection attempt: the socket, or the Windows error of the failure.
std::pair<UniqueFd, DWORD> ConnectTo(const std::filesystem::path& socketPath) {
  sockaddr_un address;
  if (!MakeAddress(socketPath, address)) return {UniqueFd(), ERROR_FILE_NOT_FOUND};
  // Non-blocking while connecting: a server whose queue is full answers at once (busy) instead
  // of holding the client until it accepts.
  UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return {UniqueFd(), ErrnoToWinError(errno)};
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    const int err = errno;
    // ENOENT means there is no socket file, ECONNREFUSED that the file is there but nobody listens
    // on it. Both count as a pipe that does not exist.
    if (err == ENOENT || err == ECONNREFUSED) return {UniqueFd(), ERROR_FILE_NOT_FOUND};
    if (err == EAGAIN) return {UniqueFd(), ERROR_PIPE_BUSY};
    return {UniqueFd(), ErrnoToWinError(err)};
  }
  const int flags = ::fcntl(fd.get(), F_GETFL);
  // Back to blocking mode: PipeClient calls recv and send directly, and a Read with no message
  // waiting would otherwise fail with EAGAIN instead of waiting.
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    return {UniqueFd(), ErrnoToWinError(errno)};
  return {std::move(fd), ERROR_SUCCESS};
}

}  // namespace

// The bare prefix with nothing after it is not a pipe name. The comparison is case-sensitive.
bool IsPipeName(std::u16string_view name) {
  return name.size() > kPipePrefix.size() && name.substr(0, kPipePrefix.size()) == kPipePrefix;
}

// Maps the part after the prefix to a file: a pipe called "abc" becomes "pipe-abc" in the runtime
// folder. Empty both for a bad name and for a missing folder; CreateNamedPipeW tells the two apart
// itself.
std::filesystem::path PipeSocketPath(std::u16string_view name) {
  if (!IsPipeName(name)) return {};
  std::u16string_view rest = name.substr(kPipePrefix.size());
  // The rest is one file name: no separators, no dot names.
  if (rest.find_first_of(u"/\\") != std::u16string_view::npos || rest == u"." || rest == u"..")
    return {};
  std::filesystem::path folder = RuntimeFolder();
  if (folder.empty()) return {};
  return folder / ("pipe-" + Utf16ToUtf8(rest));
}

HANDLE OpenPipeClient(std::u16string_view name, DWORD desiredAccess) {
  // At least one kind of access must be asked for, but the choice is not kept: the client object
  // can read and write either way.
  if (!(desiredAccess & (GENERIC_READ | GENERIC_WRITE | GENERIC_ALL))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::filesystem::path socketPath = PipeSocketPath(name);
  if (socketPath.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  auto [fd, error] = ConnectTo(socketPath);
  if (!fd.valid()) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return HandleTable::Instance().Insert(std::make_shared<PipeClient>(std::move(fd)));
}

void FailNextPipeConnects(int count, DWORD error) {
  // Stored before the count, so a thread that sees the new count also finds the error that belongs
  // to it.
  g_connectFailure = error;
  g_failNextConnects = count;
}

}  // namespace platform

// Only the name and the message type matter; instance count, buffer sizes, timeout and security
// attributes are ignored. A second server on a name still being served gets ERROR_PIPE_BUSY.
HANDLE CreateNamedPipeW(LPCWSTR name, DWORD /*openMode*/, DWORD pipeMode, DWORD /*maxInstances*/,
                        DWORD /*outBufferSize*/, DWORD /*inBufferSize*/, DWORD /*defaultTimeOut*/,
                        LPSECURITY_ATTRIBUTES /*security*/) {
  using platform::UniqueFd;
  // Byte pipes are refused because a SOCK_SEQPACKET socket keeps message boundaries.
  if (!name || !(pipeMode & PIPE_TYPE_MESSAGE)) {
    SetLastError(name ? ERROR_INVALID_PARAMETER : ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  const std::u16string_view text(name);
  std::filesystem::path socketPath = platform::PipeSocketPath(text);
  if (socketPath.empty()) {
    SetLastError(platform::IsPipeName(text) && platform::RuntimeFolder().empty()
                     ? ERROR_ACCESS_DENIED
                     : ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  sockaddr_un address;
  if (!platform::MakeAddress(socketPath, address)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  // A socket that still answers belongs to a live server; one that does not is a leftover of a
  // process that ended without closing its pipe.
  struct stat existing {};
  // lstat does not follow a symbolic link, so a link at this path counts as "not a socket" and is
  // left in place, as is any other kind of file.
  if (::lstat(socketPath.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    auto [probe, error] = platform::ConnectTo(socketPath);
    // A full queue also proves that a server is listening, so busy counts as alive just as a
    // successful connection does.
    if (probe.valid() || error == ERROR_PIPE_BUSY) {
      SetLastError(ERROR_PIPE_BUSY);
      return INVALID_HANDLE_VALUE;
    }
    ::unlink(socketPath.c_str());
  }
  UniqueFd listener(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  UniqueFd cancel(::eventfd(0, EFD_CLOEXEC));
  if (!listener.valid() || !cancel.valid()) {
    platform::SetLastErrorFromErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  // The runtime folder is private already; the socket's own mode says the same.
  const mode_t previous = ::umask(0177);
  // bind creates the socket file, with mode 0777 & ~0177 = 0600. The umask belongs to the whole
  // process, so it is put back right afterwards.
  const int bound =
      ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  const int bindErrno = errno;
  ::umask(previous);
  if (bound != 0) {
    // The path was free a moment ago, so EADDRINUSE means another server bound it in between.
    SetLastError(bindErrno == EADDRINUSE ? ERROR_PIPE_BUSY : platform::ErrnoToWinError(bindErrno));
    return INVALID_HANDLE_VALUE;
  }
  // Clients beyond the one being served wait their turn in the socket's queue; only when that is
  // full is a client told the pipe is busy.
  if (::chmod(socketPath.c_str(), 0600) != 0 ||
      ::listen(listener.get(), platform::kWaitingClients) != 0) {
    // Read before unlink, which could overwrite errno. The file has to be removed by hand here
    // because no PipeServer owns it yet.
    platform::SetLastErrorFromErrno(errno);
    ::unlink(socketPath.c_str());
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  // From here the PipeServer owns both descriptors and the path, and its destructor removes the
  // socket file.
  return platform::HandleTable::Instance().Insert(std::make_shared<platform::PipeServer>(
      std::move(listener), std::move(cancel), std::move(socketPath)));
}

BOOL ConnectNamedPipe(HANDLE pipe, LPOVERLAPPED overlapped) {
  // Only the blocking form exists, so a request for overlapped operation is refused rather than
  // silently made to block.
  if (overlapped) return platform::Fail(ERROR_INVALID_PARAMETER);
  auto server = platform::GetServer(pipe);
  return server ? server->Connect() : FALSE;
}

BOOL DisconnectNamedPipe(HANDLE pipe) {
  auto server = platform::GetServer(pipe);
  return server ? server->Disconnect() : FALSE;
}

// Waits for the socket file to appear, not for room in the server's queue, so opening the pipe
// afterwards can still fail with ERROR_PIPE_BUSY.
BOOL WaitNamedPipeW(LPCWSTR name, DWORD timeOutMs) {
  std::filesystem::path socketPath =
      name ? platform::PipeSocketPath(name) : std::filesystem::path();
  if (socketPath.empty()) return platform::Fail(ERROR_INVALID_NAME);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeOutMs);
  for (;;) {
    struct stat info {};
    if (::lstat(socketPath.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return TRUE;
    // Tested after the look at the file, so a timeout of 0 still looks once. With 50 ms the looks
    // come at about 0, 20, 40 and 60 ms, and the last one gives up.
    if (std::chrono::steady_clock::now() >= deadline) return platform::Fail(ERROR_SEM_TIMEOUT);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

BOOL SetNamedPipeHandleState(HANDLE pipe, LPDWORD mode, LPDWORD maxCollectionCount,
                             LPDWORD collectDataTimeout) {
  // Accepts both ends, as each is an IoChannel. Nothing is changed by this call: it only confirms
  // message read mode, the one mode there is, and refuses the rest.
  if (!platform::HandleTable::Instance().Get<platform::IoChannel>(pipe))
    return platform::Fail(ERROR_INVALID_HANDLE);
  if (maxCollectionCount || collectDataTimeout) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (mode && (*mode & PIPE_READMODE_MESSAGE) == 0) return platform::Fail(ERROR_INVALID_PARAMETER);
  return TRUE;
}

BOOL PeekNamedPipe(HANDLE pipe, LPVOID buffer, DWORD bufferSize, LPDWORD bytesRead,
                   LPDWORD totalBytesAvail, LPDWORD bytesLeftThisMessage) {
  // Cleared first, so the counts are 0 rather than stale when the handle is wrong or Peek fails.
  for (LPDWORD out : {bytesRead, totalBytesAvail, bytesLeftThisMessage})
    if (out) *out = 0;
  auto server = platform::GetServer(pipe);
  return server ? server->Peek(buffer, bufferSize, bytesRead, totalBytesAvail, bytesLeftThisMessage)
                : FALSE;
}

// Cancels the pipe as a whole, not a single operation, and only for server handles; a client
// handle gives ERROR_INVALID_HANDLE.
BOOL CancelIoEx(HANDLE file, LPOVERLAPPED /*overlapped*/) {
  auto server = platform::GetServer(file);
  if (!server) return FALSE;
  server->Cancel();
  return TRUE;
}

/*
 * Tests message-mode named pipes, which are carried by Unix sockets in the private runtime folder.
 * The usual order is to create the server, open a client, and then let ConnectNamedPipe accept it;
 * a client can open and even send before that, because it waits in the socket's queue. The helpers
 * below wrap creation, opening, sending and reading, so the tests can concentrate on message
 * bounds, cancelling, the life of the socket file and who may connect.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Win32/LastError.h"
#include "Platform/Win32/NamedPipes.h"
#include "Platform/Win32/PrivateFolders.h"
#include "Platform/Win32/WinError.h"
#include "tests/Support/TestRoot.h"

namespace {

// One name can serve the tests because the fixture gives each of them a root of its own.
constexpr char16_t kName[] = u"\\\\.\\pipe\\2DCC910C-075A-41c6-AF71-EDD7068DAEE4";

HANDLE MakeServer() {
  return CreateNamedPipeW(kName, PIPE_ACCESS_DUPLEX,
                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                          PIPE_UNLIMITED_INSTANCES, 512, 512, 0, nullptr);
}

// OPEN_EXISTING means a client never creates the pipe: without a server the open fails.
HANDLE OpenClient() {
  return CreateFileW(kName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

// The ASSERT leaves only this function when it fails, so the calling test carries on.
void Send(HANDLE client, const std::string& bytes) {
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(client, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  EXPECT_EQ(written, bytes.size());
}

struct ReadOutcome {
  bool ok = false;
  DWORD error = 0;
  std::string bytes;
};

// The last error is fetched right after the read, before another call can change it. The bytes are
// kept even when the read fails, since an overlong message fails and still delivers its first
// part.
ReadOutcome ReadOne(HANDLE server, DWORD size = 1024) {
  std::vector<char> buffer(size);
  DWORD read = 0;
  ReadOutcome outcome;
  outcome.ok = ReadFile(server, buffer.data(), size, &read, nullptr) != FALSE;
  outcome.error = outcome.ok ? 0 : GetLastError();
  outcome.bytes.assign(buffer.data(), read);
  return outcome;
}

class NamedPipesTest : public ::testing::Test {
 protected:
  tamber::test::TestRoot root;
};

TEST_F(NamedPipesTest, MessagesKeepTheirBoundsAndAnOverlongOneArrivesCut) {
  HANDLE server = MakeServer();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  HANDLE client = OpenClient();
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  // The client is already connected to the socket, so this accepts it at once instead of waiting.
  ASSERT_TRUE(ConnectNamedPipe(server, nullptr));
  DWORD mode = PIPE_READMODE_MESSAGE;
  EXPECT_TRUE(SetNamedPipeHandleState(client, &mode, nullptr, nullptr));

  Send(client, "first");
  Send(client, std::string(1024, 'a'));
  Send(client, std::string(1026, 'b'));
  Send(client, "last");
  // Closing the client does not discard what it sent: the reads below still get all the messages
  // and only then a broken pipe.
  CloseHandle(client);

  struct Expected {
    bool ok;
    DWORD error;
    size_t size;
  };
  // The 1026-byte message meets a 1024-byte buffer, so the read fails with ERROR_MORE_DATA and the
  // first 1024 bytes. The remaining 2 bytes are dropped, as the next read returns the 4 bytes of
  // the last message.
  const Expected expected[] = {{true, 0, 5},
                               {true, 0, 1024},
                               {false, ERROR_MORE_DATA, 1024},
                               {true, 0, 4},
                               {false, ERROR_BROKEN_PIPE, 0}};
  for (const Expected& e : expected) {
    ReadOutcome got = ReadOne(server);
    EXPECT_EQ(got.ok, e.ok);
    EXPECT_EQ(got.error, e.error);
    EXPECT_EQ(got.bytes.size(), e.size);
  }
  EXPECT_TRUE(DisconnectNamedPipe(server));
  EXPECT_FALSE(DisconnectNamedPipe(server));
  EXPECT_EQ(GetLastError(), ERROR_PIPE_NOT_CONNECTED);
  CloseHandle(server);
}

TEST_F(NamedPipesTest, TheSocketIsPrivateAndGoesWithItsServer) {
  HANDLE server = MakeServer();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const std::filesystem::path socket = platform::PipeSocketPath(kName);
  ASSERT_EQ(socket.parent_path(), platform::RuntimeFolder());
  struct stat info {};
  ASSERT_EQ(::lstat(socket.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A second live server of the same name is refused; after close the name is free again.
  EXPECT_EQ(MakeServer(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PIPE_BUSY);
  CloseHandle(server);
  EXPECT_FALSE(std::filesystem::exists(socket));
  EXPECT_EQ(OpenClient(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // With no server the wait ends in ERROR_SEM_TIMEOUT, unlike the open above, which reports that
  // the file is not found.
  EXPECT_FALSE(WaitNamedPipeW(kName, 0));
  EXPECT_EQ(GetLastError(), ERROR_SEM_TIMEOUT);
}

TEST_F(NamedPipesTest, AStaleSocketOfAnEndedServerIsReplaced) {
  const std::filesystem::path socket = platform::PipeSocketPath(kName);
  {
    // A socket bound and left behind, as by a process that was killed.
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    // bind creates the socket file and closing the descriptor does not remove it, so a file with
    // no process behind it is left for the new server to replace.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
  }
  HANDLE server = MakeServer();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  HANDLE client = OpenClient();
  EXPECT_NE(client, INVALID_HANDLE_VALUE);
  CloseHandle(client);
  CloseHandle(server);
}

TEST_F(NamedPipesTest, NamesOutsideThePipeFolderAreRefused) {
  // The cases are the parent folder, a name with either kind of separator, a path without the pipe
  // prefix, and the prefix with nothing after it.
  for (const char16_t* name : {u"\\\\.\\pipe\\..", u"\\\\.\\pipe\\a\\b", u"\\\\.\\pipe\\a/b",
                               u"C:\\pipe\\x", u"\\\\.\\pipe\\"}) {
    EXPECT_EQ(CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 1, 0, 0, 0, nullptr),
              INVALID_HANDLE_VALUE);
  }
}

TEST_F(NamedPipesTest, CancelEndsAWaitForAClientAndAReadOnAnyThread) {
  HANDLE server = MakeServer();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  DWORD connectError = 0;
  std::thread waiter([&] {
    EXPECT_FALSE(ConnectNamedPipe(server, nullptr));
    // The last error is kept per thread, so it has to be read on the waiter and handed over; the
    // join makes the value readable by the test.
    connectError = GetLastError();
  });
  // Whether the cancel comes before or during the wait, the wait ends.
  EXPECT_TRUE(CancelIoEx(server, nullptr));
  waiter.join();
  EXPECT_EQ(connectError, ERROR_OPERATION_ABORTED);
  CloseHandle(server);

  // A new server is needed because a cancel is remembered by the handle and would also end later
  // calls on it.
  server = MakeServer();
  HANDLE client = OpenClient();
  ASSERT_TRUE(ConnectNamedPipe(server, nullptr));
  ReadOutcome got;
  std::thread reader([&] { got = ReadOne(server); });
  EXPECT_TRUE(CancelIoEx(server, nullptr));
  reader.join();
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.error, ERROR_OPERATION_ABORTED);
  CloseHandle(client);
  CloseHandle(server);
}

TEST_F(NamedPipesTest, PeekTellsWithoutWaitingWhetherTheNextMessageHasArrived) {
  HANDLE server = MakeServer();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  // The nines are markers: a total of 0 for the silent client then shows that the call wrote it.
  DWORD read = 9, total = 9, left = 9;
  EXPECT_FALSE(PeekNamedPipe(server, nullptr, 0, &read, &total, &left));
  EXPECT_EQ(GetLastError(), ERROR_PIPE_NOT_CONNECTED);
  HANDLE client = OpenClient();
  ASSERT_TRUE(ConnectNamedPipe(server, nullptr));
  // A silent client: nothing there, and the call comes back at once.
  EXPECT_TRUE(PeekNamedPipe(server, nullptr, 0, &read, &total, &left));
  EXPECT_EQ(total, 0u);
  Send(client, "hello");
  char head[2] = {};
  // The buffer takes 2 of the 5 bytes, so read is 2, total is 5 and left is 5 - 2 = 3.
  EXPECT_TRUE(PeekNamedPipe(server, head, sizeof head, &read, &total, &left));
  EXPECT_EQ(std::string(head, read), "he");
  EXPECT_EQ(total, 5u);
  EXPECT_EQ(left, 3u);
  // Peeking takes nothing away.
  EXPECT_EQ(ReadOne(server).bytes, "hello");
  CloseHandle(client);
  // The only message has been read and the client is gone, so the peek reports the broken pipe.
  // Null is accepted for the counts the caller does not want.
  EXPECT_FALSE(PeekNamedPipe(server, nullptr, 0, nullptr, &total, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  EXPECT_TRUE(DisconnectNamedPipe(server));
  EXPECT_TRUE(CancelIoEx(server, nullptr));
  EXPECT_FALSE(PeekNamedPipe(server, nullptr, 0, nullptr, &total, nullptr));
  // The cancel was issued while nothing was waiting, yet the later peek is refused, and with the
  // abort error rather than the one for an unconnected pipe.
  EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
  CloseHandle(server);
}

TEST_F(NamedPipesTest, AServerThatDoesNotAcceptMakesClientsBusyNotStuck) {
  HANDLE server = MakeServer();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  std::vector<HANDLE> waiting;
  DWORD error = 0;
  // The clients are kept open so that they fill the queue. The limit of 200 ends the loop, and
  // fails the test, if the server never reports that it is busy.
  for (int i = 0; i < 200 && error == 0; ++i) {
    HANDLE client = OpenClient();
    if (client == INVALID_HANDLE_VALUE)
      error = GetLastError();
    else
      waiting.push_back(client);
  }
  EXPECT_EQ(error, ERROR_PIPE_BUSY);
  for (HANDLE client : waiting) CloseHandle(client);
  CloseHandle(server);
}

// The peer check stands behind the private folder: even with the folder and socket opened to
// everyone, a client of another user is turned away.
TEST_F(NamedPipesTest, AClientOfAnotherUserIsRefused) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
  HANDLE server = MakeServer();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const std::filesystem::path socket = platform::PipeSocketPath(kName);
  ::chmod(socket.parent_path().c_str(), 0711);
  ::chmod(root.path().c_str(), 0711);
  ::chmod(socket.c_str(), 0666);
  // A separate process is needed because the test itself must stay root to go on as the server.
  // The child leaves through _exit, so it runs none of the test program's cleanup and does not
  // touch the shared root.
  pid_t child = ::fork();
  if (child == 0) {
    // The group ids go first: once the user id is given up, the process may no longer change its
    // groups. The distinct exit codes tell a failure here from a failed connect.
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) _exit(3);
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) _exit(4);
    // An array and not a pointer, so that sizeof counts the bytes after the embedded zeros as
    // well.
    const char request[] = "-\0R\0";
    ::send(fd, request, sizeof(request), 0);
    char byte;
    ::recv(fd, &byte, 1, 0);  // ends when the server drops the connection
    _exit(0);
  }
  EXPECT_FALSE(ConnectNamedPipe(server, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  // Zero means the child did get through connect, so it was the server's check that turned it away
  // and not the file permissions.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The refused peer holds nothing: the pipe serves the next client of its own user.
  HANDLE client = OpenClient();
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(ConnectNamedPipe(server, nullptr));
  CloseHandle(client);
  CloseHandle(server);
}

}  // namespace

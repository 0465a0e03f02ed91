// Stands in for the few WinSock calls the programs make (winsock2.h): WSAStartup and WSACleanup
// (nothing to start here), SOCKET and closesocket over the POSIX socket calls, which keep their
// own names (socket, connect, htons, inet_addr). Not provided: WSAGetLastError's numbers,
// overlapped or asynchronous sockets.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/Win32/WinTypes.h"

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;
using SOCKADDR = sockaddr;
using SOCKADDR_IN = sockaddr_in;

struct WSADATA {
  WORD wVersion = 0;
  WORD wHighVersion = 0;
};
inline constexpr WORD MAKEWORD(BYTE low, BYTE high) {
  return static_cast<WORD>(low | (static_cast<WORD>(high) << 8));
}

// 0: ready (version 2.2 is always there).
inline int WSAStartup(WORD version, WSADATA* data) {
  if (data != nullptr) data->wVersion = data->wHighVersion = version;
  return 0;
}
inline int WSACleanup() { return 0; }
inline int closesocket(SOCKET socket) { return ::close(socket); }

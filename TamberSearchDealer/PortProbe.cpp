/*
 * Probes a port by connecting to it as a client and closing the connection at once, so a port that
 * is bound but not listening counts as free.
 */
#include "TamberSearchDealer/PortProbe.h"

#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/WinSock.h"

BOOL IsPortInUse(int nPort) {
  LOGGER::CBWFuncLog log(u"IsPortInUse");
  WSADATA wsaData;
  if (WSAStartup(MAKEWORD(2, 2), &wsaData) != 0) {
    BWLOG_CONDITION(log, u"WSAStartup failed", LOGGER::SEVERITY_FAILURE);
    return FALSE;
  }
  SOCKET sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (sock == INVALID_SOCKET) {
    BWLOG_CONDITION(log, u"invalid socket", LOGGER::SEVERITY_FAILURE);
    WSACleanup();
    return FALSE;
  }
  SOCKADDR_IN address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = inet_addr("127.0.0.1");
  // The cast keeps 16 bits: 65536 would probe port 0, so callers must stop at 65535.
  address.sin_port = htons(static_cast<unsigned short>(nPort));
  BOOL bInUse = FALSE;
  if (connect(sock, reinterpret_cast<SOCKADDR*>(&address), sizeof(address)) == 0) {
    log.WriteLog(u"connect succeeded");
    bInUse = TRUE;
  }
  // Both calls are needed on either outcome, as each successful WSAStartup needs its own
  // WSACleanup.
  closesocket(sock);
  WSACleanup();
  return bInUse;
}

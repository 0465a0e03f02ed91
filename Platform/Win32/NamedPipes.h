// Stands in for message-mode named pipes (namedpipeapi.h) between processes of one user. A pipe
// "\\.\pipe\NAME" is an AF_UNIX SOCK_SEQPACKET socket "pipe-NAME" in the per-user runtime folder
// (mode 0700; the socket 0600): it keeps message boundaries, and a message longer than the
// reader's buffer arrives cut, as ERROR_MORE_DATA reports it on Windows (the rest is dropped
// here rather than kept for the next read). The server end accepts only peers of its own user
// (SO_PEERCRED); a foreign peer is turned away and ConnectNamedPipe answers ERROR_ACCESS_DENIED.
//
// Server: CreateNamedPipeW makes the one instance (a second live server of the same name gets
// ERROR_PIPE_BUSY; a stale socket left by a dead process is replaced), ConnectNamedPipe waits for
// a client, ReadFile reads one message (FALSE with ERROR_BROKEN_PIPE once the client closed its
// end), DisconnectNamedPipe drops the client, CloseHandle removes the socket.
// Client: CreateFileW with the pipe name opens it (ERROR_FILE_NOT_FOUND when no server listens,
// ERROR_PIPE_BUSY when its queue of 64 waiting clients is full), WriteFile sends one message,
// WaitNamedPipeW waits for the server's socket to appear.
// PeekNamedPipe on a server handle tells, without waiting, whether the client's next message has
// arrived and how long it is, so that a server can give a client that sends nothing a time limit.
// CancelIoEx on a server handle ends a blocked ConnectNamedPipe or ReadFile of any thread with
// ERROR_OPERATION_ABORTED; unlike Windows, the handle stays cancelled, so that a wait begun just
// after the cancel fails too (the owner cancels only to stop serving).
// Not provided: several instances, overlapped I/O, peeking at a client end, byte mode,
// transactions, impersonation, security descriptors (the folder and the peer check stand in for
// them).
#pragma once

#include <filesystem>
#include <string_view>

#include "Platform/Win32/FileHandle.h"
#include "Platform/Win32/WinTypes.h"

inline constexpr DWORD PIPE_ACCESS_INBOUND = 0x1;
inline constexpr DWORD PIPE_ACCESS_OUTBOUND = 0x2;
inline constexpr DWORD PIPE_ACCESS_DUPLEX = 0x3;
inline constexpr DWORD PIPE_TYPE_BYTE = 0x0;
inline constexpr DWORD PIPE_TYPE_MESSAGE = 0x4;
inline constexpr DWORD PIPE_READMODE_BYTE = 0x0;
inline constexpr DWORD PIPE_READMODE_MESSAGE = 0x2;
inline constexpr DWORD PIPE_WAIT = 0x0;
inline constexpr DWORD PIPE_UNLIMITED_INSTANCES = 255;
inline constexpr DWORD NMPWAIT_USE_DEFAULT_WAIT = 0;
inline constexpr DWORD NMPWAIT_WAIT_FOREVER = 0xFFFFFFFF;

// INVALID_HANDLE_VALUE on failure: ERROR_INVALID_NAME (123) for a name outside "\\.\pipe\",
// ERROR_PIPE_BUSY when a live server holds the name, ERROR_ACCESS_DENIED without a private
// runtime folder. Only PIPE_TYPE_MESSAGE pipes are made.
HANDLE CreateNamedPipeW(LPCWSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances,
                        DWORD outBufferSize, DWORD inBufferSize, DWORD defaultTimeOut,
                        LPSECURITY_ATTRIBUTES security);
// Waits for a client of the same user. FALSE with ERROR_PIPE_CONNECTED when one is connected
// already, ERROR_ACCESS_DENIED when the peer was another user's (it has been dropped),
// ERROR_OPERATION_ABORTED after CancelIoEx.
BOOL ConnectNamedPipe(HANDLE pipe, LPOVERLAPPED overlapped);
BOOL DisconnectNamedPipe(HANDLE pipe);
// TRUE when the server's socket exists within |timeOutMs| (checked every 20 ms);
// ERROR_SEM_TIMEOUT otherwise.
BOOL WaitNamedPipeW(LPCWSTR name, DWORD timeOutMs);
// Accepts PIPE_READMODE_MESSAGE (what the socket gives); byte mode is ERROR_INVALID_PARAMETER.
BOOL SetNamedPipeHandleState(HANDLE pipe, LPDWORD mode, LPDWORD maxCollectionCount,
                             LPDWORD collectDataTimeout);
BOOL CancelIoEx(HANDLE file, LPOVERLAPPED overlapped);
// Server end only; never waits. TRUE with |totalBytesAvail| = the length of the next message (0
// while none has arrived; the first |bufferSize| bytes of it copied to |buffer|, |bytesRead| of
// them, |bytesLeftThisMessage| the rest). FALSE with ERROR_BROKEN_PIPE once the client has closed
// its end and nothing is left to read, ERROR_PIPE_NOT_CONNECTED without a client,
// ERROR_OPERATION_ABORTED after CancelIoEx. Any out pointer may be null.
BOOL PeekNamedPipe(HANDLE pipe, LPVOID buffer, DWORD bufferSize, LPDWORD bytesRead,
                   LPDWORD totalBytesAvail, LPDWORD bytesLeftThisMessage);

namespace platform {
// True for "\\.\pipe\..." names, which CreateFileW hands to OpenPipeClient.
bool IsPipeName(std::u16string_view name);
HANDLE OpenPipeClient(std::u16string_view name, DWORD desiredAccess);
// The socket that stands for the pipe |name| (empty for a name that is not a pipe's).
std::filesystem::path PipeSocketPath(std::u16string_view name);
// Test hook: the next |count| clients that ConnectNamedPipe accepts are dropped and the call fails
// with |error|, as a failing pipe instance would (count 0 ends it).
void FailNextPipeConnects(int count, DWORD error);
}  // namespace platform

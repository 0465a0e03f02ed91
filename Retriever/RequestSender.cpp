/*
 * Delivers one request to the add-in's named pipe: the size is checked first, the pipe is opened
 * with a bounded wait while it is busy, and the text goes out in a single write. Nothing is read
 * back, so success means that the bytes were written, not that the request was carried out.
 */
#include "Retriever/RequestSender.h"

#include <vector>

#include "Platform/Win32/FileHandle.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/NamedPipes.h"
#include "Platform/Win32/WinError.h"

namespace {

void WriteError(const ConsoleWriter& write, const char16_t* format, DWORD dwError) {
  CString line;
  line.Format(format, static_cast<int>(dwError));
  write(line);
}

}  // namespace

int SendRequestToMailClient(const CString& strRequest, const ConsoleWriter& write) {
  // Two bytes for each UTF-16 unit plus the terminating zero: 10 units make 22 bytes.
  const size_t bytes = (static_cast<size_t>(strRequest.GetLength()) + 1) * 2;
  if (bytes > kMaxRequestBytes) {
    CString line;
    line.Format(u"\nthe request is %d bytes long, the add-in takes at most %d: not sent",
                static_cast<int>(bytes), static_cast<int>(kMaxRequestBytes));
    write(line);
    return 0;
  }
  HANDLE hPipe = INVALID_HANDLE_VALUE;
  // A successful wait only says that an instance was free; another client may take it first, so
  // the open is tried again. With a limit of 5 there are at most five waits and six opens.
  for (int nWaits = 0;; ++nWaits) {
    hPipe = CreateFileW(kRequestPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        0, nullptr);
    if (hPipe != INVALID_HANDLE_VALUE) break;
    const DWORD dwError = GetLastError();
    if (dwError != ERROR_PIPE_BUSY) {
      WriteError(write, u"\nerror in creating pipe with error %d", dwError);
      return -1;
    }
    // A bounded number of waits: a pipe that stays busy never holds the retriever forever.
    if (nWaits >= kMaxPipeBusyWaits || !WaitNamedPipeW(kRequestPipeName, 1000)) {
      write(CString(u"\npipe busy.. wait for 1 second"));
      return 0;
    }
  }
  DWORD dwMode = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(hPipe, &dwMode, nullptr, nullptr)) {
    WriteError(write, u"\nSetNamedPipeHandleState failed with error %d", GetLastError());
    CloseHandle(hPipe);
    return 0;
  }
  std::vector<BYTE> message;
  message.reserve(bytes);
  // Runs one step past the text to add the zero. The low byte goes first: 'A' becomes 0x41, 0x00.
  for (int i = 0; i <= strRequest.GetLength(); ++i) {
    const char16_t ch = i < strRequest.GetLength() ? strRequest[i] : u'\0';
    message.push_back(static_cast<BYTE>(ch & 0xFF));
    message.push_back(static_cast<BYTE>(ch >> 8));
  }
  DWORD dwWritten = 0;
  if (!WriteFile(hPipe, message.data(), static_cast<DWORD>(message.size()), &dwWritten, nullptr) ||
      dwWritten != message.size()) {
    WriteError(write, u"\nsending to Microsoft Outlook failed with error %d", GetLastError());
    CloseHandle(hPipe);
    return 0;
  }
  write(CString(u"\nSent to Microsoft Outlook"));
  CloseHandle(hPipe);
  return 1;
}

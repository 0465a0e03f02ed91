// The retriever's side of the add-in's request pipe: one request, written as one message with its
// terminating zero, no answer read.
#pragma once

#include <functional>

#include "Common/Utility/RequestPipe.h"
#include "Platform/Win32/CString.h"

// How often a busy pipe is waited for (1000 ms each) before the request is given up.
inline constexpr int kMaxPipeBusyWaits = 5;

using ConsoleWriter = std::function<void(const CString&)>;

// 1 sent; 0 pipe busy beyond the waits, request too long, mode or write failure; -1 the pipe
// cannot be reached (no add-in listening: ERROR_FILE_NOT_FOUND). Each failure prints its line.
int SendRequestToMailClient(const CString& strRequest, const ConsoleWriter& write);

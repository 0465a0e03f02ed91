// The retriever's side of the add-in's request pipe: one request, written as one message with its
// terminating zero, no answer read.
#pragma once

#include <functional>

#include "Platform/Win32/CString.h"

// The request pipe's name and the most one request may hold (the add-in reads 1024 bytes).
inline constexpr char16_t kMailClientPipeName[] =
    u"\\\\.\\pipe\\2DCC910C-075A-41c6-AF71-EDD7068DAEE4";
inline constexpr size_t kMaxRequestBytes = 1024;
// How often a busy pipe is waited for (1000 ms each) before the request is given up.
inline constexpr int kMaxPipeBusyWaits = 5;

using ConsoleWriter = std::function<void(const CString&)>;

// 1 sent; 0 pipe busy beyond the waits, request too long, mode or write failure; -1 the pipe
// cannot be reached (no add-in listening: ERROR_FILE_NOT_FOUND). Each failure prints its line.
int SendRequestToMailClient(const CString& strRequest, const ConsoleWriter& write);

// How the retriever learns whether the add-in restored what it was sent. The add-in answers
// nothing over the pipe; it deletes each file it imported and removes the folder once it is
// empty, and leaves alone what it could not import (no such store or folder, a file it cannot
// read). So the folder itself is the answer, watched for a bounded time.
#pragma once

#include <chrono>
#include <cstddef>

#include "Platform/Win32/CString.h"

// Waits until |strFolder| is gone or holds no file, or until no file has left it for |idle|
// (every file that goes starts the time again, so a long import is not cut short). The number of
// files still in the folder: 0 when every one arrived (SIZE_MAX when it could never be listed).
size_t AwaitRestore(const CString& strFolder, std::chrono::milliseconds idle);

// How the retriever learns whether the add-in restored what it was sent, and how it takes back a
// request the add-in has not carried out. The add-in answers nothing over the pipe; it deletes
// each file it imported and removes the folder once it is empty, and leaves alone what it could
// not import (no such store or folder, a file it cannot read). So the folder itself is the
// answer, watched for a bounded time. A request still queued in a busy mail client would be
// carried out later, whatever the retriever said meanwhile: before saying that messages stay,
// the retriever withdraws the request by moving the folder to a name no request names, under the
// folder's hold (Common/Utility/ReArchiveFolderLock.h), so that no import is under way or starts.
#pragma once

#include <chrono>
#include <cstddef>

#include "Platform/Win32/CString.h"

// Waits until |strFolder| is gone or holds no file, or until no file has left it for |idle|
// (every file that goes starts the time again, so a long import is not cut short). The number of
// files still in the folder: 0 when every one arrived (SIZE_MAX when it could never be listed).
size_t AwaitRestore(const CString& strFolder, std::chrono::milliseconds idle);

enum class WITHDRAWAL {
  kRestored,   // nothing to withdraw: the folder is gone or empty, every file was imported
  kWithdrawn,  // the folder has a new name: the add-in will never import from it
  kImporting,  // the add-in is importing from the folder now
  kFailed,     // the folder could not be moved away: the add-in may still import from it
};
// Withdraws the request for |strFolder|. kWithdrawn gives the folder's new name (a new folder
// of the retriever's beside it) in |strKeptFolder|; kWithdrawn and kFailed give in |left| the
// files in the folder, counted while the add-in could not take any.
WITHDRAWAL WithdrawRestore(const CString& strFolder, CString& strKeptFolder, size_t& left);

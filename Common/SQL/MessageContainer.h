// Hands a stored message to a caller in a new moveable, zero-initialised global memory block:
// either the bytes as stored, or entry 0 of a message container (a one-entry ZIP) extracted with
// the archive password. The caller owns and frees the block.
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

struct ExtractedMessage {
  HGLOBAL hData = nullptr;
  DWORD dwSize = 0;
  CString EntryName;  // the container entry's name; empty for bytes stored as they are
};

// Copies the bytes into a new block: 1, or 0 when no block can be had.
int CopyStoredMessage(const BYTE* pData, int nLen, ExtractedMessage& out);

// Extracts entry 0 of the container; the password is set only for a secured message and when it
// is not empty. 1; -51 when the entry refuses the password (or needs one that was not given);
// 0 for any other failure (damaged container, failed extraction, no memory). Nothing is handed
// out on failure.
int ExtractMessageContainer(const BYTE* pData, int nLen, bool bSecured, const char16_t* pszPassword,
                            ExtractedMessage& out);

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

// The most a stored message may unpack to, from what its row says: the row's MessageSize (the
// message's size as the mail client gave it, or the container's own size in rows that older
// conversions wrote) and the stored container's length. The margin covers a compound file that is larger
// than the client's figure and mail that deflates well; an entry beyond it is taken as damaged,
// as a container built to unpack to gigabytes would be.
ULONGLONG MessageSizeLimit(LONGLONG lRowMessageSize, int nStoredLength);

// Extracts entry 0 of the container; the password is set only for a secured message and when it
// is not empty. 1; -51 when the entry refuses the password (or needs one that was not given);
// 0 for any other failure (damaged container, an entry larger than |ullMaxSize|, failed
// extraction, no memory). Never holds more than |ullMaxSize| bytes of the entry. Nothing is
// handed out on failure.
int ExtractMessageContainer(const BYTE* pData, int nLen, bool bSecured, const char16_t* pszPassword,
                            ULONGLONG ullMaxSize, ExtractedMessage& out);

// What a TBWVersioning row and a new message row are stamped with: the account that wrote it
// ("HOST\user") and FILETIME counts (100-ns units since 1601-01-01).
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

namespace storage {

// Now, UTC, to the millisecond: EntryDT of a new message.
ULONGLONG CurrentUtcFileTime();
// Now as local wall-clock time, to the second, counted as if it were UTC: DateOfCreation.
ULONGLONG CurrentLocalFileTime();
// The account in the form HOST\user; empty when the platform cannot tell.
CString CurrentAccountName();

}  // namespace storage

// Stands in for GetCurrentThreadId: the kernel's id of the calling thread (gettid), which is what
// window ownership, thread hooks and thread messages are keyed by. Not provided: thread handles.
#pragma once

#include "Platform/Win32/WinTypes.h"

DWORD GetCurrentThreadId();

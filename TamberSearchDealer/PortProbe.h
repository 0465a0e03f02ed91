// Whether something accepts TCP connections on a port of the loopback address. The launcher asks
// it to choose the server's port and to know that the server it started has begun to listen.
#pragma once

#include "Platform/Win32/WinTypes.h"

// TRUE when a connection to 127.0.0.1:|nPort| succeeds; a failure to make a socket counts as
// "not in use" (logged), as the port choice then simply tries it.
BOOL IsPortInUse(int nPort);

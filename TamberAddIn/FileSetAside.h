// Setting aside a record file that cannot be used (a record of an archive move that cannot be
// read, a batch journal of no known format): it is renamed beside itself, its bytes kept for the
// user, under a name that nothing takes for such a record again.
#pragma once

#include "Platform/Win32/CString.h"

// Renames |strPath| to the first free one of "<path>.unusable", "<path>.unusable2", ... The new
// path, or empty (with the last error) when it could not be moved.
CString SetFileAside(const CString& strPath);

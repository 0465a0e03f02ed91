// Whether one numbered database of a version-1 archive can be read whole, before the run reads its
// rows. SQLite opens a truncated file or one of random bytes without complaint and answers its
// first queries from whatever pages are there, so a damaged file would otherwise pass as a short
// or empty one and the new archive would be published without its messages. The file is opened
// read-only: the version-1 archive is never written, not even a journal of it (a file with a hot
// journal is checked as its rolled-back copy, SourceCopies.h).
#pragma once

#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CSourceDatabaseCheck {
 public:
  // TRUE when |strFile| opens read-only as an SQLite database, passes SQLite's structural check
  // and its table TBWMessages can be read. FALSE otherwise, with the reason in |strProblem|.
  static BOOL IsReadable(const CString& strFile, CString& strProblem);
};

// archive1::COptions: the desktop search program's option set, the version-1 option set
// CArchive1Options with its own reading of the user options: the container "usroptions.vqx" is
// opened with the built-in container password and its entry is decrypted in memory, so the plain
// options (the access password among them) never reach a file. Everything else (custom options,
// defaults, accessors) is CArchive1Options's.
#pragma once

#include "Common/Options/CArchive1Options.h"

namespace archive1 {

class COptions : public CArchive1Options {
 public:
  // TRUE when entry 0 of the container decrypted and held a well-formed document, which was
  // read; FALSE (options unchanged) when the container is missing, refuses the password, is
  // damaged or holds no document.
  BOOL LoadUserOptions(const char16_t* pszUserXMLPath);
};

}  // namespace archive1

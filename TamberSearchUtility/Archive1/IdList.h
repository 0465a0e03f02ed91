// The message-id lists that travel between the index search and the database reads: decimal ids
// joined by ",". Parsing them is what keeps an id list from ever becoming SQL text.
#pragma once

#include <vector>

#include "Platform/Win32/WinTypes.h"

namespace archive1 {

// Appends the ids of |pszIDs| to |ids|. Blanks around an id are allowed; an empty list gives no
// ids. FALSE (|ids| unchanged) for a piece that is not a decimal number of at most 18 digits.
bool ParseIdList(const char16_t* pszIDs, std::vector<LONGLONG>& ids);

}  // namespace archive1

// Stands in for the simple case mappings of the Windows text functions (towupper, towlower,
// CharUpperW). Covers ASCII, Latin-1, Latin Extended-A, Latin Extended Additional, Greek and
// Cyrillic with one-to-one mappings; every other code unit maps to itself. No locale rules (no
// Turkish dotless i, no German sharp s expansion).
#pragma once

namespace platform {

char16_t ToUpper16(char16_t ch);
char16_t ToLower16(char16_t ch);

}  // namespace platform

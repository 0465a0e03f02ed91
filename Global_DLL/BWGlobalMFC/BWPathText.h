// Path texts as the library builds them: a separator is added only when missing, and the
// separator used is the one the path already uses ('\' when it has none).
#pragma once

#include "Platform/Win32/CString.h"

namespace BWGlobalMFC {

// '\' or '/', whichever |path| uses last ('\' when it has none).
char16_t SeparatorOf(const CString& path);
// |folder| + separator (when missing) + |name|.
CString JoinPath(const CString& folder, const CString& name);
// |path| with one trailing separator removed (a lone root stays).
CString WithoutTrailingSeparator(const CString& path);
// The text before the last separator; empty when there is none.
CString ParentFolder(const CString& path);
// The text after the last separator.
CString FileNameOf(const CString& path);
// The position of the extension's dot in the last element, or -1.
int ExtensionDot(const CString& path);

}  // namespace BWGlobalMFC

// Registry helpers: copying a key with its values and subkeys, importing a registry file into the
// registry, and rewriting a registry file with a text replaced.
#pragma once

#include "Platform/Win32/Registry.h"
#include "Platform/Win32/WinTypes.h"

namespace BWGlobalMFC {

// Copies |source| with everything below it to |subKey| under |targetParent|; 0 or the error.
// A copy within one parent does not copy itself.
LONG RegCopyKey(HKEY source, HKEY targetParent, LPWSTR subKey);
// Imports the registry file at |path| (see RegistryFile.h); TRUE when it was applied whole,
// FALSE (with a log line) when the file is missing or cannot be read or applied.
BOOL BWRunRegistryFile(LPCWSTR path);
// Replaces every |find| by |replace| in the lines of |regFile| and writes it back as UTF-16LE with
// a byte-order mark. The new text is written to a temporary file in |tempFolder| (the private
// temporary folder when empty) and moved over |regFile| in one step. 1 when done, 0 (with a log
// line, |regFile| unchanged) when anything failed.
int BWReplaceRegFile(LPCWSTR regFile, LPCWSTR find, LPCWSTR replace, LPCWSTR tempFolder);

}  // namespace BWGlobalMFC

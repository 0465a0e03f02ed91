// Registry files (.reg) read and applied against the registry: "REGEDIT4" files in 8-bit text
// and "Windows Registry Editor Version 5.00" files in UTF-16LE with a byte-order mark. Keys
// "[HKEY_...\path]" are created, "[-HKEY_...\path]" deleted with everything below; values are
// "name"= or @= with a "string", dword:, hex: (binary), hex(N): (type N, such as 2 expandable
// text, 7 text list, b 64-bit number) or - (delete the value). A file is checked whole before
// anything is applied, so a damaged file changes nothing.
#pragma once

#include <optional>
#include <string>

#include "Platform/Win32/CString.h"

namespace BWGlobalMFC {

// The file's text (UTF-16LE with a mark, or 8-bit UTF-8); nullopt when it cannot be read.
std::optional<std::u16string> ReadRegistryFileText(const CString& path);
// Applies |text|; false with a description in |problem| when the text is no registry file or a
// line cannot be read (nothing applied then), or when a registry call fails.
bool ApplyRegistryText(std::u16string_view text, std::string& problem);

}  // namespace BWGlobalMFC

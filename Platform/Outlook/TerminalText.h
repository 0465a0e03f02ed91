// Text from mail or from the file system made safe to print on a terminal, one item per line:
// control characters (C0, DEL and C1) are shown as escapes ("\n", "\t", "\x1B", "\u009B"), and
// bytes that are not UTF-8 as "\xFF", so an escape sequence in a subject cannot recolour the
// terminal and a newline in a folder name cannot break line-based output. Everything else passes
// unchanged.
#pragma once

#include <string>
#include <string_view>

namespace platform::outlook {

// `text` as UTF-8 bytes (invalid sequences allowed).
std::string TerminalText(std::string_view text);
// `text` as UTF-16 (a lone surrogate is shown as U+FFFD).
std::string TerminalText(std::u16string_view text);

}  // namespace platform::outlook

// Stands in for reading a secret from the console with ENABLE_ECHO_INPUT switched off
// (SetConsoleMode, ReadConsoleW): when standard input is a terminal the prompt goes to it, echo is
// off while one line is read and the terminal's settings come back afterwards; otherwise one
// line of standard input is read (a program fed by a pipe). The line end is not kept.
// Not provided: console modes other than echo, input that is not UTF-8.
#pragma once

#include <string>

namespace platform {

// False at end of input or when nothing could be read.
bool ReadSecretLine(const std::u16string& prompt, std::u16string& line);

}  // namespace platform

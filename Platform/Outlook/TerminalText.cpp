/*
 * Turns text into a printable form by walking it one UTF-8 sequence at a time. SequenceLength
 * validates and decodes the sequence at the front, and TerminalText then copies it, or writes an
 * escape for a control character or an invalid byte. UTF-16 input is converted first and takes the
 * same path.
 */
#include "Platform/Outlook/TerminalText.h"

#include <cstdio>

#include "Platform/Win32/TextConversion.h"

namespace platform::outlook {
namespace {

std::string Escape(const char* format, unsigned value) {
  char buffer[12];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Length of the valid UTF-8 sequence at the start of `text`, 0 when it is not one.
std::size_t SequenceLength(std::string_view text, char32_t& code) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  // C0 and C1 could only begin overlong forms, and F5 upwards would exceed U+10FFFF.
  std::size_t length = lead < 0x80                   ? 1
                       : lead >= 0xC2 && lead < 0xE0 ? 2
                       : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xF0 && lead < 0xF5 ? 4
                                                     : 0;
  if (length == 0 || length > text.size()) return 0;
  // The mask keeps the lead's payload bits: C2 9B gives 2, then 2 * 64 + 0x1B = 0x9B.
  code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms and surrogates: E0 80 80 decodes to 0, below the 0x800 a three-byte
  // form needs.
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return 0;
  return length;
}

}  // namespace

std::string TerminalText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    char32_t code = 0;
    std::size_t length = SequenceLength(text, code);
    if (length == 0) {
      shown += Escape("\\x%02X", static_cast<unsigned char>(text[0]));
      // Only one byte is skipped, so E2 41 shows as \xE2 followed by A.
      text.remove_prefix(1);
      continue;
    }
    if (code == U'\n') {
      shown += "\\n";
    } else if (code == U'\t') {
      shown += "\\t";
    } else if (code == U'\r') {
      shown += "\\r";
    } else if (code < 0x20 || code == 0x7F) {
      shown += Escape("\\x%02X", static_cast<unsigned>(code));
    } else if (code >= 0x80 && code < 0xA0) {
      shown += Escape("\\u%04X", static_cast<unsigned>(code));
    } else {
      shown.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return shown;
}

std::string TerminalText(std::u16string_view text) { return TerminalText(Utf16ToUtf8(text)); }

}  // namespace platform::outlook

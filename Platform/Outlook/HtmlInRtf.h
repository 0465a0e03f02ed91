// The HTML carried in an RTF body ("\fromhtml1", the encapsulation the mail client writes when it
// keeps an HTML message as RTF): the object model stand-in's own small de-encapsulation for
// MailItem.HTMLBody. It reads the RTF as tokens and groups: the text of "\*\htmltag" groups and
// the text outside them are the HTML, except what "\htmlrtf" ... "\htmlrtf0" marks as RTF only;
// a "\*\mhtmltag" group replaces the "\*\htmltag" of the same number that follows it. Escaped
// bytes are read in the "\ansicpg" code page, "\uN" as UTF-16. Other destinations (font and
// colour tables, pictures, ...) are dropped. Not a general RTF reader.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform::outlook {

// The HTML text, nullopt when `rtf` does not say "\fromhtml" in its header.
std::optional<std::u16string> HtmlFromRtf(std::span<const std::uint8_t> rtf);

}  // namespace platform::outlook

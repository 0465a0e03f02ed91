// Stands in for the charset handling of the HTML document object: which charset 8-bit HTML is in,
// and its decoding into UTF-8 for the parser. Only the encodings that browsers support are known
// (their labels, e.g. "iso-8859-1" means windows-1252 as browsers read it); others (UTF-7, UTF-32,
// EBCDIC) are refused as browsers refuse them. Decoding never fails: bytes that are invalid in the
// charset become U+FFFD. It does not guess a charset from the bytes' statistics.
#pragma once

#include <string>
#include <string_view>

namespace platform::html {

// The canonical name of a charset label ("windows-1252" for " Latin1 ", "Shift_JIS" for
// "ms932"), matched without regard to case or surrounding blanks; empty for unknown labels.
std::string_view CanonicalCharset(std::string_view label);

// The charset label of a Windows code page ("shift_jis" for 932, "utf-8" for 65001 and for
// CP_ACP, which is UTF-8 on this system); empty for code pages that have no HTML charset.
std::string_view CharsetForCodePage(unsigned codePage);

// The label that a <meta charset> or <meta http-equiv="Content-Type" content="...charset=...">
// in the first 1024 bytes declares, as browsers pre-scan for it; empty when there is none.
std::string FindMetaCharset(std::string_view bytes);

struct DecodedHtml {
  std::string utf8;          // always valid UTF-8, without byte order mark
  std::string_view charset;  // canonical name of the charset that was applied
};

// Decodes 8-bit HTML. The charset is, in this order: a byte order mark (UTF-8, UTF-16LE/BE);
// the caller's charset label when it is known (the caller knows how the bytes were carried, as a
// browser trusts the transport's charset over the document's); the document's own <meta>; else
// UTF-8, the ANSI code page here. A <meta> naming UTF-16 means UTF-8, since 8-bit bytes were found.
DecodedHtml DecodeHtmlBytes(std::string_view bytes, std::string_view callerCharset);

}  // namespace platform::html

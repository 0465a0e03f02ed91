// Stands in for the parsing half of the HTML document object: HTML text into a tree, with
// libxml2's HTML parser in recover mode. Nothing is loaded from the network or from files, no
// script runs, no external entity or DTD is read, errors and warnings are neither printed nor
// kept. It does not build the tree a browser builds in every case: libxml2 does not move
// misnested formatting elements or stray table text as the HTML standard's tree builder does.
#pragma once

#include <string_view>

#include "Platform/Html/HtmlHandles.h"

namespace platform::html {

// Parses HTML given as UTF-8 (invalid sequences must have been replaced already; any <meta>
// charset in the text is ignored, the text is already decoded). Before parsing, NUL characters
// are dropped and CR LF / CR become LF, as a browser's input stream does; "<![if ...]>" /
// "<![endif]>" markers of downlevel-revealed conditional comments are removed, which browsers
// ignore as bogus comments but libxml2 would keep as text; prefixed tags such as <o:p> are
// renamed <o-p>, an unknown inline element as for a browser (libxml2 would drop the prefix).
// A paragraph that libxml2 opens on its own around text outside any element is removed again,
// keeping its content, because no browser makes one.
// Returns null for an input without any node, for an input over 2 GiB (libxml2 counts in int),
// or when libxml2 runs out of memory. Content nested deeper than libxml2's limit of 256 levels
// ends the parse there; what was read so far is kept.
// Thread-safe: each call uses its own parser context.
HtmlDocPtr ParseHtml(std::string_view utf8);

}  // namespace platform::html

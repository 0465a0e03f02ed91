// Stands in for IHTMLElement::get_innerText of the HTML document object's body: the text of a
// parsed HTML tree as a browser renders it with its default style sheet. It does not apply
// style sheets or style attributes beyond "display: none" in an element's own style attribute,
// does not lay out (no line wrapping, no list markers, no text-transform), and does not count a
// hidden table cell or row out of its table.
#pragma once

#include <libxml/tree.h>

#include <string>

namespace platform::html {

// The inner text of `body` followed by the text of every node after it in document order
// (browsers move content written after </body> or </html> into the body; libxml2 leaves it
// behind). Lines end in CR LF, as on Windows.
//
// The rules are those of the HTML standard's innerText:
// - head, title, script, style, noscript, template, iframe, textarea and the like give no text,
//   nor does an element with the hidden attribute or an inline "display: none";
// - a block element (div, li, h1-h6, blockquote, table, ...) breaks the line before and after
//   it; a <p> leaves an empty line before and after it; breaks that meet merge into the largest,
//   and breaks at the very start or end are dropped;
// - <br> and the end of a table row (but the last of its table) write one line break each;
// - cells of a row are separated by one tab;
// - white space (blank, tab, LF, CR, form feed) collapses to one blank and is dropped at the
//   start and end of each line; U+00A0 is kept as it is;
// - <pre>, <listing>, <plaintext> and <xmp> keep their white space and line breaks, less one
//   line break right after the start tag.
// Walks without recursion, so the depth of the tree does not matter.
std::u16string BodyInnerText(const xmlNode* body);

}  // namespace platform::html

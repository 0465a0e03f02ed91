// Stands in for the HTML document object (IHTMLDocument2 created in-process, written to with
// write/close) as the system uses it: HTML in, the inner text of its body out. It parses with
// libxml2's HTML parser in recover mode: no script runs, nothing is fetched (no images, frames,
// style sheets, DTDs or external entities), and any input, however broken, large or deep, ends
// in a document, possibly without a body. It offers no object model beyond the body's text: no
// elements, events, styles, layout, forms or editing.
#pragma once

#include <string>
#include <string_view>

#include "Platform/Html/HtmlHandles.h"

namespace platform::html {

// One HTML document. Not safe for use by two threads at once; separate documents are
// independent.
class HtmlDocument {
 public:
  HtmlDocument() = default;
  HtmlDocument(HtmlDocument&&) noexcept = default;
  HtmlDocument& operator=(HtmlDocument&&) noexcept = default;

  // Parses `html` as the whole document, replacing any earlier one. Text given as UTF-16 is
  // already decoded, so a <meta> charset in it is ignored (lone surrogates become U+FFFD).
  // Returns false only when the input is too large to parse (over 2 GiB once in UTF-8); the
  // document is then empty. Empty input gives an empty document and true.
  bool Write(std::u16string_view html);

  // Parses 8-bit HTML. Its charset is taken from a byte order mark, else from `charset` when it
  // names a charset that browsers know (a label such as "windows-1252", or
  // CharsetForCodePage(codePage) for a Windows code page), else from the document's own <meta>,
  // else UTF-8, the ANSI code page of this system. Bytes invalid in that charset become U+FFFD.
  bool Write(std::string_view html, std::string_view charset = {});

  // Whether the document has a <body> (a document without one, such as a frameset or markup
  // with nothing but a head, has no inner text).
  bool HasBody() const;

  // The body's innerText as a browser gives it, lines ending in CR LF; empty without a body.
  // See BodyInnerText (InnerText.h) for the rules.
  std::u16string GetBodyInnerText() const;

 private:
  bool Parse(std::string_view utf8);
  const xmlNode* Body() const;

  HtmlDocPtr m_doc;
};

}  // namespace platform::html

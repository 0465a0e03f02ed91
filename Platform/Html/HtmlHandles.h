// Stands in for nothing of Windows itself: RAII holders of the libxml2 handles that the HTML
// document object stand-in keeps, so that every parse frees its tree and parser context on every
// path. They do not copy; moving hands the handle on.
#pragma once

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <memory>

namespace platform::html {

struct HtmlDocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
// Sole owner of a parsed HTML tree (htmlDocPtr).
using HtmlDocPtr = std::unique_ptr<xmlDoc, HtmlDocDeleter>;

struct HtmlParserCtxtDeleter {
  void operator()(htmlParserCtxt* ctxt) const { htmlFreeParserCtxt(ctxt); }
};
// Sole owner of an HTML parser context (htmlParserCtxtPtr).
using HtmlParserCtxtPtr = std::unique_ptr<htmlParserCtxt, HtmlParserCtxtDeleter>;

}  // namespace platform::html

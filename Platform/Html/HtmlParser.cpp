#include "Platform/Html/HtmlParser.h"

#include <libxml/parser.h>

#include <climits>
#include <mutex>
#include <string>
#include <vector>

namespace platform::html {
namespace {

// The options for untrusted mail. HTML_PARSE_HUGE stays off so that libxml2's limits on depth
// and text length hold; HTML_PARSE_NOBLANKS stays off because blanks between inline elements
// are text.
constexpr int kParseOptions =
    HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;

// What the start-element hook needs besides the context.
struct ParseState {
  startElementSAXFunc startElement = nullptr;  // libxml2's own tree builder
  std::vector<xmlNode*> impliedParagraphs;
};

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == ':' || c == '.';
}

// libxml2 reports a <p> that it opens on its own (text outside any element, or directly in
// <html> or <head>) through the same callback as a written one. A written tag is reported once
// its attributes have been read, so the last "<" before the parser's position opens that very
// tag; for an implied one the parser stands in text that follows some other tag.
bool WasWrittenTag(const xmlChar* base, const xmlChar* cur) {
  const xmlChar* lt = cur;
  while (lt > base && *(lt - 1) != '<') --lt;
  if (lt == base) return false;
  const std::string_view tag(reinterpret_cast<const char*>(lt), static_cast<std::size_t>(cur - lt));
  return tag.size() >= 1 && (tag[0] == 'p' || tag[0] == 'P') &&
         (tag.size() == 1 || !IsNameChar(tag[1]));
}

void StartElement(void* userData, const xmlChar* name, const xmlChar** attributes) {
  auto* ctxt = static_cast<htmlParserCtxt*>(userData);
  auto* state = static_cast<ParseState*>(ctxt->_private);
  const bool implied = xmlStrEqual(name, BAD_CAST "p") && ctxt->input != nullptr &&
                       !WasWrittenTag(ctxt->input->base, ctxt->input->cur);
  const xmlNode* parent = ctxt->node;
  state->startElement(userData, name, attributes);
  // The node is new only when the builder pushed it (it refuses beyond the depth limit).
  if (implied && ctxt->node != nullptr && ctxt->node != parent) {
    state->impliedParagraphs.push_back(ctxt->node);
  }
}

// Puts the paragraph's children in its place and frees it.
void Unwrap(xmlNode* paragraph) {
  xmlNode* child = paragraph->children;
  while (child != nullptr) {
    xmlNode* next = child->next;
    xmlUnlinkNode(child);
    // Adjacent text nodes may be merged and the child freed: nothing refers to it afterwards.
    xmlAddPrevSibling(paragraph, child);
    child = next;
  }
  xmlUnlinkNode(paragraph);
  xmlFreeNode(paragraph);
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Brings markup closer to what a browser reads before libxml2 sees it:
// - "<![...]>" up to the next ">" (the "<![if !supportLists]>" and "<![endif]>" of mail
//   editors) is dropped, as browsers drop bogus comments, while real comments stay whole;
// - a ":" in a tag name becomes "-": libxml2 drops the prefix of "<o:p>" and would take it for a
//   paragraph, where a browser sees an unknown inline element.
std::string Rewrite(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] != '<') {
      out.push_back(text[pos++]);
      continue;
    }
    if (text.compare(pos, 4, "<!--") == 0) {
      const std::size_t end = text.find("-->", pos + 4);
      const std::size_t stop = end == std::string_view::npos ? text.size() : end + 3;
      out.append(text.substr(pos, stop - pos));
      pos = stop;
    } else if (text.compare(pos, 3, "<![") == 0 &&
               text.find('>', pos + 3) != std::string_view::npos) {
      pos = text.find('>', pos + 3) + 1;
    } else {
      out.push_back(text[pos++]);
      if (pos < text.size() && text[pos] == '/') out.push_back(text[pos++]);
      if (pos >= text.size() || !IsAsciiLetter(text[pos])) continue;
      while (pos < text.size() && (IsNameChar(text[pos]))) {
        out.push_back(text[pos] == ':' ? '-' : text[pos]);
        ++pos;
      }
    }
  }
  return out;
}

// NUL characters are dropped and CR LF / CR become LF, as a browser's input stream does.
std::string Preprocess(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\0') continue;
    if (c == '\r') {
      text.push_back('\n');
      if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
      continue;
    }
    text.push_back(c);
  }
  return Rewrite(text);
}

}  // namespace

HtmlDocPtr ParseHtml(std::string_view utf8) {
  // libxml2 sets up its global tables on first use; doing it once here keeps two first parses on
  // two threads from racing.
  static std::once_flag initialized;
  std::call_once(initialized, [] { xmlInitParser(); });

  const std::string text = Preprocess(utf8);
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;

  HtmlParserCtxtPtr ctxt(htmlNewParserCtxt());
  if (ctxt == nullptr || ctxt->sax == nullptr) return nullptr;
  // The context has its own copy of the handler table, so hooking it affects no other parse.
  ParseState state;
  state.startElement = ctxt->sax->startElement;
  if (state.startElement == nullptr) return nullptr;
  ctxt->sax->startElement = StartElement;
  ctxt->_private = &state;

  // Naming the encoding makes libxml2 ignore any <meta> charset in the text.
  HtmlDocPtr doc(htmlCtxtReadMemory(ctxt.get(), text.data(), static_cast<int>(text.size()), nullptr,
                                    "UTF-8", kParseOptions));
  if (doc != nullptr) {
    for (xmlNode* paragraph : state.impliedParagraphs) Unwrap(paragraph);
  }
  return doc;
}

}  // namespace platform::html

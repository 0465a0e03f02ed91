#include "Platform/Html/InnerText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string_view>

#include "Platform/Win32/TextConversion.h"

namespace platform::html {
namespace {

// Elements that the default style sheet does not render, and elements whose content is not
// rendered as text (form fields, inline frames).
constexpr std::array<std::string_view, 18> kNotRendered = {
    "head",     "title",   "script",   "style",    "noscript", "template",
    "meta",     "link",    "base",     "basefont", "area",     "param",
    "datalist", "noembed", "noframes", "rp",       "iframe",   "textarea"};

// Elements with a block-level display (block, list-item, table, table-caption) in the default
// style sheet.
// <html> and <body> are left out: content after </body> or </html>, which libxml2 leaves behind
// them (in a second <html>), belongs to the body for a browser, with no break before it.
constexpr std::array<std::string_view, 44> kBlocks = {
    "table",      "address", "article",   "aside", "blockquote", "center",  "dd",
    "details",    "dialog",  "dir",       "div",   "dl",         "dt",      "fieldset",
    "figcaption", "figure",  "footer",    "form",  "frameset",   "h1",      "h2",
    "h3",         "h4",      "h5",        "h6",    "header",     "hgroup",  "hr",
    "legend",     "li",      "listing",   "main",  "menu",       "nav",     "ol",
    "optgroup",   "option",  "plaintext", "pre",   "search",     "section", "summary",
    "ul",         "xmp"};

// Elements whose white space is kept (white-space: pre).
constexpr std::array<std::string_view, 4> kPreformatted = {"pre", "listing", "plaintext", "xmp"};

template <std::size_t N>
bool IsOneOf(const xmlNode* node, const std::array<std::string_view, N>& names) {
  const std::string_view name(reinterpret_cast<const char*>(node->name));
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsElement(const xmlNode* node, const char* name) {
  return node != nullptr && node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

bool IsCollapsible(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// True for an inline style that says "display: none" (any case, any blanks).
bool StyleHides(const xmlNode* element) {
  xmlChar* style = xmlGetNoNsProp(element, BAD_CAST "style");
  if (style == nullptr) return false;
  std::string compact;
  for (const xmlChar* c = style; *c != 0; ++c) {
    if (!IsCollapsible(static_cast<char>(*c))) {
      compact.push_back(static_cast<char>(std::tolower(*c)));
    }
  }
  xmlFree(style);
  for (std::size_t pos = compact.find("display:none"); pos != std::string::npos;
       pos = compact.find("display:none", pos + 1)) {
    // "mso-display:none" and the like are other properties.
    if (pos == 0 || compact[pos - 1] == ';' || compact[pos - 1] == '{') return true;
  }
  return false;
}

bool IsRendered(const xmlNode* element) {
  if (IsOneOf(element, kNotRendered)) return false;
  if (xmlHasProp(element, BAD_CAST "hidden") != nullptr) return false;
  return !StyleHides(element);
}

bool IsCell(const xmlNode* node) { return IsElement(node, "td") || IsElement(node, "th"); }

bool IsRowGroup(const xmlNode* node) {
  return IsElement(node, "thead") || IsElement(node, "tbody") || IsElement(node, "tfoot");
}

bool HasFollowingCell(const xmlNode* cell) {
  for (const xmlNode* next = cell->next; next != nullptr; next = next->next) {
    if (IsCell(next)) return true;
  }
  return false;
}

bool ContainsRow(const xmlNode* group) {
  for (const xmlNode* child = group->children; child != nullptr; child = child->next) {
    if (IsElement(child, "tr")) return true;
  }
  return false;
}

// Whether another row of the same table follows, directly or in a later row group.
bool HasFollowingRow(const xmlNode* row) {
  for (const xmlNode* next = row->next; next != nullptr; next = next->next) {
    if (IsElement(next, "tr") || (IsRowGroup(next) && ContainsRow(next))) return true;
  }
  if (IsRowGroup(row->parent)) {
    for (const xmlNode* next = row->parent->next; next != nullptr; next = next->next) {
      if (IsElement(next, "tr") || (IsRowGroup(next) && ContainsRow(next))) return true;
    }
  }
  return false;
}

// Collects the text. Required line breaks are kept as a pending count until text follows, so
// that breaks which meet merge and breaks at either end vanish; a collapsed blank is kept
// pending until text follows on the same line, so that blanks at a line's end vanish.
class TextCollector {
 public:
  // Returns whether the walk goes into the node's children.
  bool Enter(const xmlNode* node) {
    switch (node->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        AddText(node);
        return false;
      case XML_ELEMENT_NODE:
        break;
      default:  // comments, processing instructions, DTD nodes
        return false;
    }
    if (!IsRendered(node)) return false;
    if (IsElement(node, "br")) {
      AddLiteral("\n");
      return false;
    }
    if (IsOneOf(node, kPreformatted)) ++m_preformatted;
    if (IsElement(node, "p")) {
      RequireBreaks(2);
    } else if (IsOneOf(node, kBlocks) || IsElement(node, "caption")) {
      RequireBreaks(1);
    } else if (IsCell(node) || IsElement(node, "tr")) {
      EndLine();
    }
    return true;
  }

  // Called after the children of an entered element.
  void Leave(const xmlNode* node) {
    if (node->type != XML_ELEMENT_NODE) return;
    if (IsOneOf(node, kPreformatted)) --m_preformatted;
    if (IsElement(node, "p")) {
      RequireBreaks(2);
    } else if (IsOneOf(node, kBlocks) || IsElement(node, "caption")) {
      RequireBreaks(1);
    } else if (IsCell(node)) {
      EndLine();
      if (HasFollowingCell(node)) AddLiteral("\t");
    } else if (IsElement(node, "tr")) {
      EndLine();
      if (HasFollowingRow(node)) AddLiteral("\n");
    }
  }

  std::u16string Result() const {
    std::string text;
    text.reserve(m_text.size() + m_text.size() / 16);
    for (char c : m_text) {
      if (c == '\n') text.push_back('\r');
      text.push_back(c);
    }
    return platform::Utf8ToUtf16(text);
  }

 private:
  void RequireBreaks(int count) {
    m_pendingBreaks = std::max(m_pendingBreaks, count);
    EndLine();
  }

  void EndLine() {
    m_pendingBlank = false;
    m_atLineStart = true;
  }

  // Writes the breaks that are due once something follows them.
  void Flush() {
    if (m_pendingBreaks > 0 && m_wroteAny) m_text.append(m_pendingBreaks, '\n');
    m_pendingBreaks = 0;
    m_wroteAny = true;
  }

  void AddLiteral(std::string_view literal) {
    Flush();
    m_text.append(literal);
    EndLine();
  }

  void AddText(const xmlNode* node) {
    if (node->content == nullptr) return;
    std::string_view text(reinterpret_cast<const char*>(node->content));
    if (m_preformatted > 0) {
      // The parser of a browser drops one line break right after <pre>; libxml2 keeps it.
      if (node->prev == nullptr && node->parent != nullptr &&
          IsOneOf(node->parent, kPreformatted) && text.starts_with('\n')) {
        text.remove_prefix(1);
      }
      if (text.empty()) return;
      Flush();
      for (char c : text) {
        if (c != '\r') m_text.push_back(c);  // line ends become CR LF at the end
      }
      m_atLineStart = text.back() == '\n';
      m_pendingBlank = false;
      return;
    }
    for (char c : text) {
      if (IsCollapsible(c)) {
        if (!m_atLineStart) m_pendingBlank = true;
        continue;
      }
      Flush();
      if (m_pendingBlank) m_text.push_back(' ');
      m_pendingBlank = false;
      m_atLineStart = false;
      m_text.push_back(c);
    }
  }

  std::string m_text;  // UTF-8, lines ending in LF
  int m_pendingBreaks = 0;
  bool m_pendingBlank = false;
  bool m_atLineStart = true;
  bool m_wroteAny = false;
  int m_preformatted = 0;  // depth of open preformatted elements
};

}  // namespace

std::u16string BodyInnerText(const xmlNode* body) {
  if (body == nullptr) return {};
  TextCollector collector;
  const xmlNode* node = body;
  int entered = 0;  // entered elements above `node`; the ancestors of `body` are not entered
  while (node != nullptr) {
    if (collector.Enter(node)) {
      if (node->children != nullptr) {
        node = node->children;
        ++entered;
        continue;
      }
      collector.Leave(node);
    }
    // On to the next node in document order, leaving the finished elements on the way up.
    while (node != nullptr) {
      if (node->next != nullptr) {
        node = node->next;
        break;
      }
      node = node->parent;
      if (node == nullptr || node->type == XML_DOCUMENT_NODE ||
          node->type == XML_HTML_DOCUMENT_NODE) {
        node = nullptr;
      } else if (entered > 0) {
        --entered;
        collector.Leave(node);
      }
    }
  }
  return collector.Result();
}

}  // namespace platform::html

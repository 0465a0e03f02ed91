/*
 * Both Write overloads bring their input to UTF-8 and hand it to Parse, which replaces the tree
 * that the body queries then search afresh on each call.
 */
#include "Platform/Html/HtmlDocument.h"

#include <climits>
#include <cstring>

#include "Platform/Html/HtmlCharset.h"
#include "Platform/Html/HtmlParser.h"
#include "Platform/Html/InnerText.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::html {

bool HtmlDocument::Write(std::u16string_view html) { return Parse(platform::Utf16ToUtf8(html)); }

bool HtmlDocument::Write(std::string_view html, std::string_view charset) {
  return Parse(DecodeHtmlBytes(html, charset).utf8);
}

bool HtmlDocument::Parse(std::string_view utf8) {
  // The assignment frees the earlier tree even when the result is null, so no old text survives a
  // failed write.
  m_doc = ParseHtml(utf8);
  // ParseHtml answers null both for "nothing to parse" and for a failure; only these are
  // failures.
  return m_doc != nullptr || utf8.size() <= static_cast<std::size_t>(INT_MAX);
}

// The returned node belongs to m_doc and dangles after the next Write. Only the root and its
// direct children are checked, and the first match wins.
const xmlNode* HtmlDocument::Body() const {
  if (m_doc == nullptr) return nullptr;
  const xmlNode* root = xmlDocGetRootElement(m_doc.get());
  if (root == nullptr) return nullptr;
  if (std::strcmp(reinterpret_cast<const char*>(root->name), "body") == 0) return root;
  for (const xmlNode* child = root->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE &&
        std::strcmp(reinterpret_cast<const char*>(child->name), "body") == 0) {
      return child;
    }
  }
  return nullptr;
}

bool HtmlDocument::HasBody() const { return Body() != nullptr; }

// A null body needs no check here, as BodyInnerText turns it into an empty string.
std::u16string HtmlDocument::GetBodyInnerText() const { return BodyInnerText(Body()); }

}  // namespace platform::html

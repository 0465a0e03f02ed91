#include "Common/MsgFile/HtmlBodyText.h"

#include "Platform/Html/HtmlDocument.h"
#include "Platform/Logging/BWLog.h"

namespace {

// |write| fills the document; its text is the body's inner text.
template <typename Write>
CString BodyTextOf(Write write) {
  CString strText;
  try {
    platform::html::HtmlDocument document;
    // Only input over 2 GiB fails to parse; it has no text.
    if (write(document)) strText = CString(document.GetBodyInnerText());
  } catch (...) {
    // Out of memory while parsing or walking: the message keeps an empty body text rather than
    // ending the thread that captures or reads it.
    LOGGER::CBWFuncLog log(u"HtmlBodyText");
    BWLOG_CONDITION(log, u"catch( ... )", LOGGER::SEVERITY_FAILURE);
  }
  return strText;
}

}  // namespace

CString HtmlBodyText(std::u16string_view html) {
  return BodyTextOf(
      [html](platform::html::HtmlDocument& document) { return document.Write(html); });
}

CString HtmlBodyText(std::string_view html, std::string_view charset) {
  return BodyTextOf([html, charset](platform::html::HtmlDocument& document) {
    return document.Write(html, charset);
  });
}

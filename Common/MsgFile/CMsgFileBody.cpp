// CMsgFile's body as plain text: the plain-text body property, else its stream, else the HTML
// that the compressed RTF body encapsulates, else the HTML body property, turned into text as
// HtmlBodyText does.
#include <string>
#include <string_view>
#include <vector>

#include "Common/MsgFile/CMsgFile.h"
#include "Common/MsgFile/HtmlBodyText.h"
#include "Platform/Html/HtmlCharset.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/RtfStream.h"
#include "Platform/Win32/TextConversion.h"

namespace {

constexpr ULONG kBodyChunkBytes = 510;
constexpr ULONG kBodyShortRead = 255;
constexpr std::size_t kRtfFirstBuffer = 10240;

// The code page that an RTF header declares (\ansicpgN), 0 when none. The bytes of the HTML that
// the RTF carries are in that code page, whatever the HTML's own <meta> says about the message it
// was made from.
unsigned RtfCodePage(std::string_view rtf) {
  std::size_t at = rtf.find("\\ansicpg");
  if (at == std::string_view::npos) return 0;
  unsigned codePage = 0;
  for (at += 8; at < rtf.size() && rtf[at] >= '0' && rtf[at] <= '9' && codePage < 100000; ++at)
    codePage = codePage * 10 + static_cast<unsigned>(rtf[at] - '0');
  return codePage;
}

}  // namespace

CString CMsgFile::GetEmailBody() {
  LOGGER::CBWFuncLog log(u"CMsgFile::GetEmailBody");
  CString strBody;
  if (GetEmailTagString(PR_BODY_W, strBody)) return strBody;
  log.WriteLog(u"if( ! bRet )");
  if (!m_bIsopen || nullptr == m_pMessage) return strBody;

  platform::ComPtr<IUnknown> body;
  HRESULT hr = m_pMessage->OpenProperty(PR_BODY_W, &IID_IStream, 0, 0, body.Out());
  if (SUCCEEDED(hr)) {
    log.WriteLog(u"if( SUCCEEDED( hr ) )");
    strBody = ReadBodyStream(static_cast<IStream*>(body.get()));
    log.WriteLog(u"Before lpStream->Release( );");
    return strBody;
  }

  platform::ComPtr<IUnknown> compressed;
  hr = m_pMessage->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, 0, 0, compressed.Out());
  if (S_OK == hr) {
    log.WriteLog(u"if( S_OK == hr )");
    platform::ComPtr<IStream> rtf;
    hr = WrapCompressedRTFStream(static_cast<IStream*>(compressed.get()), 0, rtf.Out());
    if (S_OK == hr) {
      log.WriteLog(u"Wrap.. if( S_OK == hr )");
      strBody = ReadRtfBody(rtf.get(), log);
    } else {
      log.LogFormat(u"Wrap.. returned 0x%08lx", hr);
    }
  }
  // Newer clients may keep an HTML body alone, without RTF or plain text.
  if (strBody.IsEmpty()) strBody = ReadHtmlBody();
  log.WriteLog(u"Before return");
  return strBody;
}

// PR_HTML as bytes in the message's internet code page, or (rarely) as UTF-16 text.
CString CMsgFile::ReadHtmlBody() {
  std::string html;
  std::string_view charset;
  platform::ComPtr<IUnknown> stream;
  if (SUCCEEDED(m_pMessage->OpenProperty(PR_HTML, &IID_IStream, 0, 0, stream.Out()))) {
    char buffer[4096];
    ULONG read = 0;
    auto* pStream = static_cast<IStream*>(stream.get());
    while (SUCCEEDED(pStream->Read(buffer, sizeof buffer, &read)) && read > 0)
      html.append(buffer, read);
    // 0 is "absent" here, not CP_ACP.
    const LONG cpid = GetEmailTagLong(PR_INTERNET_CPID);
    if (cpid > 0) charset = platform::html::CharsetForCodePage(static_cast<unsigned>(cpid));
  } else {
    CString text;
    if (!GetEmailTagString(CHANGE_PROP_TYPE(PR_HTML, PT_UNICODE), text)) return CString();
    html = platform::Utf16ToUtf8(std::u16string_view(text.GetString(), text.GetLength()));
    charset = "utf-8";
  }
  // The parser reads up to the first zero byte, as for the HTML carried in RTF.
  return HtmlBodyText(std::string_view(html.c_str()), charset);
}

// UTF-16 text, 255 characters per read; a short read is the last.
CString CMsgFile::ReadBodyStream(IStream* pStream) {
  CString strBody;
  char16_t buffer[kBodyChunkBytes / 2];
  ULONG read = 0;
  do {
    read = 0;
    if (FAILED(pStream->Read(buffer, kBodyChunkBytes, &read))) break;
    strBody += CString(buffer, static_cast<int>(read / 2));
  } while (read >= kBodyShortRead);
  return strBody;
}

CString CMsgFile::ReadRtfBody(IStream* pRtfStream, LOGGER::CBWFuncLog& log) {
  // The whole uncompressed RTF, then a zero byte: the decoder writes one byte after the text.
  std::vector<char> rtf(kRtfFirstBuffer);
  std::size_t count = 0;
  for (;;) {
    const ULONG room = static_cast<ULONG>(rtf.size() - count);
    ULONG read = 0;
    if (S_OK != pRtfStream->Read(rtf.data() + count, room, &read)) {
      log.WriteLog(u"iunstream->Read.. if( S_OK != hr )");
      break;
    }
    count += read;
    if (read < room) break;
    rtf.resize(count * 2);
  }
  rtf.resize(count + 1);
  rtf[count] = '\0';

  int length = static_cast<int>(count);
  if (!IsRTFHtml(rtf.data(), length)) return CString();
  const unsigned codePage = RtfCodePage(std::string_view(rtf.data(), count));
  DecodeRTFHtml(rtf.data(), &length);
  return HtmlBodyText(std::string_view(rtf.data()),
                      codePage ? platform::html::CharsetForCodePage(codePage) : "");
}

CString CMsgFile::ParseHTML(const char* pszHTML) {
  LOGGER::CBWFuncLog log(u"CMsgFile::ParseHTML");
  if (nullptr == pszHTML) return CString();
  return HtmlBodyText(std::string_view(pszHTML), {});
}

/*
 * Checks the arguments and flags of a conversion, has WriteInternetMessage build the whole message
 * in memory, and only then passes it to the caller's stream in a single Write. The encoding set
 * beforehand lives in the session and holds for each later conversion, while the Bcc choice comes
 * from the flags of the one call.
 */
#include "Platform/Mapi/ConverterSession.h"

#include <string>

#include "Platform/Mapi/InternetMessageWriter.h"

namespace platform::mapi {
namespace {

class ConverterSession final : public ComObject<IConverterSession> {
 public:
  HRESULT SetEncoding(ENCODINGTYPE encoding) override {
    if (encoding != IET_QP && encoding != IET_BASE64) return E_INVALIDARG;
    m_options.quotedPrintable = encoding == IET_QP;
    return S_OK;
  }
  HRESULT SetSaveFormat(MIMESAVETYPE format) override {
    return format == SAVE_RFC1521 ? S_OK : MAPI_E_NO_SUPPORT;
  }
  HRESULT MAPIToMIMEStm(IMessage* message, IStream* stream, ULONG flags) override {
    if (message == nullptr || stream == nullptr) return E_INVALIDARG;
    if (!(flags & CCSF_SMTP) || (flags & (CCSF_NOHEADERS | CCSF_USE_TNEF)))
      return MAPI_E_NO_SUPPORT;
    // A copy, so that the Bcc choice of this call does not stick to the session.
    InternetWriteOptions options = m_options;
    options.includeBcc = (flags & CCSF_INCLUDE_BCC) != 0;
    std::string mime;
    HRESULT hr = WriteInternetMessage(message, options, mime);
    if (FAILED(hr)) return hr;
    ULONG written = 0;
    hr = stream->Write(mime.data(), static_cast<ULONG>(mime.size()), &written);
    // A stream may report success for a short write; that is turned into a failure here.
    if (SUCCEEDED(hr) && written != mime.size()) hr = STG_E_MEDIUMFULL;
    return hr;
  }

 protected:
  bool Implements(REFIID iid) const override { return iid == IID_IConverterSession; }

 private:
  InternetWriteOptions m_options;
};

}  // namespace

HRESULT CreateConverterSession(IConverterSession** session) {
  if (session == nullptr) return E_POINTER;
  *session = new ConverterSession();
  return S_OK;
}

}  // namespace platform::mapi

// The message as Internet mail (MIME text), through the mail client's converter session: in a
// memory block or in a file. Nothing in the add-in calls them yet; they are the add-in's export.
#include <cstring>
#include <span>
#include <string>

#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/ConverterSession.h"
#include "Platform/Mapi/WholeFile.h"
#include "Platform/Ole/MemoryStream.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/GlobalMemory.h"
#include "TamberAddIn/Connect.h"

namespace {

// Quoted-printable text parts, MIME, SMTP addresses and the Bcc header, as the client exports.
HRESULT ConvertToMime(IMessage* pMessage, std::string& mime) {
  platform::ComPtr<IConverterSession> converter;
  HRESULT hr = platform::mapi::CreateConverterSession(converter.Out());
  if (SUCCEEDED(hr)) hr = converter->SetEncoding(IET_QP);
  if (SUCCEEDED(hr)) hr = converter->SetSaveFormat(SAVE_RFC1521);
  if (FAILED(hr)) return hr;
  auto stream = platform::ole::MakeMemoryStream();
  hr = converter->MAPIToMIMEStm(pMessage, stream.get(), CCSF_SMTP | CCSF_INCLUDE_BCC);
  if (FAILED(hr)) return hr;
  const auto& bytes = *stream->bytes();
  mime.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return S_OK;
}

// Converts the message and hands the text to |store|, with the scope's log lines; an exception
// gives E_FAIL unless a failure is already known.
template <class Store>
HRESULT ExportAsMime(IMessage* pMessage, Store store) {
  LOGGER::CBWFuncLog log(u"CConnect::SaveToEML");
  HRESULT hr = S_OK;
  try {
    std::string mime;
    hr = ConvertToMime(pMessage, mime);
    if (SUCCEEDED(hr)) hr = store(mime);
  } catch (...) {
    BWLOG_CONDITION(log, u"catch...", LOGGER::SEVERITY_FAILURE);
    if (SUCCEEDED(hr)) hr = E_FAIL;
  }
  log.LogReturnHResult(hr);
  return hr;
}

}  // namespace

HRESULT CConnect::SaveToEML(IMessage* pMessage, HGLOBAL& hMem) {
  return ExportAsMime(pMessage, [&hMem](const std::string& mime) -> HRESULT {
    // The caller's block (a new one when it gave none) takes the text; on failure it is left as
    // it was, for the caller to free.
    HGLOBAL block = hMem ? GlobalReAlloc(hMem, mime.size(), GMEM_MOVEABLE)
                         : GlobalAlloc(GMEM_MOVEABLE, mime.size());
    void* data = block ? GlobalLock(block) : nullptr;
    if (data == nullptr && !mime.empty()) return E_OUTOFMEMORY;
    if (!mime.empty()) std::memcpy(data, mime.data(), mime.size());
    GlobalUnlock(block);
    hMem = block;
    return S_OK;
  });
}

HRESULT CConnect::SaveToEML(IMessage* pMessage, const char16_t* pszPath) {
  if (pszPath == nullptr) return E_INVALIDARG;
  return ExportAsMime(pMessage, [pszPath](const std::string& mime) -> HRESULT {
    // The file holds mail: the owner's alone, and whole or not at all.
    const std::error_code error = platform::mapi::WriteWholeFile(
        platform::ToFsPath(pszPath),
        std::span(reinterpret_cast<const std::uint8_t*>(mime.data()), mime.size()), {});
    return error ? STG_E_WRITEFAULT : S_OK;
  });
}

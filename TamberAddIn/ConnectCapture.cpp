// Capture helpers: the message as a compound file, its HTML body as text, the search text.
#include <array>
#include <string_view>
#include <vector>

#include "Common/MsgFile/HtmlBodyText.h"
#include "Platform/Com/Bstr.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MsgSession.h"
#include "Platform/Ole/LockBytes.h"
#include "Platform/Ole/StgApi.h"
#include "TamberAddIn/CaptureTags.h"
#include "TamberAddIn/Connect.h"

namespace {

constexpr DWORD kNewStorageMode = STGM_TRANSACTED | STGM_CREATE | STGM_READWRITE;

// The properties left out of the saved copy: access rights, the RTF synchronisation state and
// this archive's stamps. The plain body is left out only when a rich body carries the text, so a
// message with nothing but a plain body keeps it.
std::vector<ULONG> ExcludedTags(IMessage* pMessage, ULONG ulGuidTag, ULONG ulInfoTag) {
  std::vector<ULONG> tags{0};  // the count, filled below
  tags.push_back(PR_ACCESS);
  if (capture_tags::HasRichBody(pMessage)) tags.push_back(PR_BODY_W);
  for (ULONG tag : {PR_RTF_SYNC_BODY_COUNT, PR_RTF_SYNC_BODY_CRC, PR_RTF_SYNC_BODY_TAG_W,
                    PR_RTF_SYNC_PREFIX_COUNT, PR_RTF_SYNC_TRAILING_COUNT})
    tags.push_back(tag);
  for (ULONG tag : {ulGuidTag, ulInfoTag})
    if (tag) tags.push_back(tag);
  tags[0] = static_cast<ULONG>(tags.size() - 1);
  return tags;
}

void LogStep(LOGGER::CBWFuncLog* log, const char16_t* format, HRESULT hr) {
  if (log) log->LogFormat(format, static_cast<ULONG>(hr));
}

// Writes the message into the new root storage as an Outlook message file and commits it. Each
// step's result goes to `log` when one is given.
HRESULT CopyMessageIntoStorage(IMessage* pMessage, IStorage* pStorage, std::vector<ULONG>& excluded,
                               LOGGER::CBWFuncLog* log) {
  platform::ComPtr<IMessage> copy;
  HRESULT hr = OpenIMsgOnIStg(nullptr, MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer,
                              MAPIGetDefaultMalloc(), nullptr, pStorage, nullptr, 0, 0, copy.Out());
  LogStep(log, u"OpenIMsgOnIStg returned: 0x%08lx", hr);
  if (FAILED(hr)) return hr;
  hr = WriteClassStg(pStorage, CLSID_MailMessage);
  LogStep(log, u"WriteClassStg returned: 0x%08lx", hr);
  if (FAILED(hr)) return hr;
  hr = pMessage->CopyTo(0, nullptr, reinterpret_cast<LPSPropTagArray>(excluded.data()), 0, nullptr,
                        &IID_IMessage, copy.get(), 0, nullptr);
  LogStep(log, u"CopyTo returned: 0x%08lx", hr);
  if (FAILED(hr)) return hr;
  hr = copy->SaveChanges(KEEP_OPEN_READWRITE);
  LogStep(log, u"SaveChanges returned: 0x%08lx", hr);
  if (FAILED(hr)) return hr;
  hr = pStorage->Commit(STGC_DEFAULT);
  LogStep(log, u"Commit returned: 0x%08lx", hr);
  return hr;
}

HRESULT FailureAfterException(LOGGER::CBWFuncLog& log, HRESULT hr) {
  BWLOG_CONDITION(log, u"catch...", LOGGER::SEVERITY_FAILURE);
  return FAILED(hr) ? hr : E_FAIL;
}

// Appends `text` to the search text: a blank first when asked, then the text and, for an
// address, its parts, so that a search for the user, the domain or the top-level part finds it.
void AppendSearchWords(CString& strText, const char16_t* pszText, bool bAddressParts) {
  const std::u16string_view text(pszText);
  strText += pszText;
  if (!bAddressParts) return;
  const size_t at = text.find(u'@');
  const size_t dot = text.rfind(u'.');
  if (at == std::u16string_view::npos || dot == std::u16string_view::npos) return;
  const std::u16string user(text.substr(0, at));
  const std::u16string domain(dot > at ? text.substr(at + 1, dot - at - 1) : std::u16string_view());
  const std::u16string top(text.substr(dot + 1));
  for (const std::u16string& word :
       {user, domain, top, user + u"@" + domain, domain + u"." + top}) {
    strText += u" ";
    strText += word.c_str();
  }
}

}  // namespace

HRESULT CConnect::SaveToMSG(IMessage* pMessage, HGLOBAL& hMem) {
  LOGGER::CBWFuncLog log(u"CConnect::SaveToMSG");
  HRESULT hr = S_OK;
  try {
    std::vector<ULONG> excluded = ExcludedTags(pMessage, m_ulPropGuidTag, m_ulPropInfoTag);
    // The lock bytes leave the block to the caller, who owns it before and after.
    platform::ComPtr<ILockBytes> lockBytes;
    hr = CreateILockBytesOnHGlobal(hMem, FALSE, lockBytes.Out());
    log.LogFormat(u"CreateILockBytesOnHGlobal returned: 0x%08lx", static_cast<ULONG>(hr));
    if (SUCCEEDED(hr)) {
      platform::ComPtr<IStorage> storage;
      hr = StgCreateDocfileOnILockBytes(lockBytes.get(), kNewStorageMode, 0, storage.Out());
      log.LogFormat(u"StgCreateDocfileOnILockBytes returned: 0x%08lx", static_cast<ULONG>(hr));
      if (SUCCEEDED(hr)) hr = CopyMessageIntoStorage(pMessage, storage.get(), excluded, &log);
    }
    if (SUCCEEDED(hr)) hr = GetHGlobalFromILockBytes(lockBytes.get(), &hMem);
  } catch (...) {
    hr = FailureAfterException(log, hr);
  }
  log.LogReturnHResult(hr);
  return hr;
}

HRESULT CConnect::SaveToMSG(IMessage* pMessage, const char16_t* pszPath) {
  LOGGER::CBWFuncLog log(u"CConnect::SaveToMSG");
  HRESULT hr = S_OK;
  try {
    std::vector<ULONG> excluded = ExcludedTags(pMessage, m_ulPropGuidTag, m_ulPropInfoTag);
    platform::ComPtr<IStorage> storage;
    hr = StgCreateStorageEx(pszPath, kNewStorageMode, STGFMT_STORAGE, 0, nullptr, nullptr,
                            IID_IStorage, reinterpret_cast<void**>(storage.Out()));
    if (SUCCEEDED(hr)) hr = CopyMessageIntoStorage(pMessage, storage.get(), excluded, nullptr);
  } catch (...) {
    hr = FailureAfterException(log, hr);
  }
  log.LogReturnHResult(hr);
  return hr;
}

CString CConnect::ParseHTML(std::u16string_view html) { return HtmlBodyText(html); }

HRESULT GetHTMLBody(const platform::ComPtr<platform::outlook::MailItem>& spMailItem,
                    BSTR* pbstrHTMLBody) {
  LOGGER::CBWFuncLog log(u"GetHTMLBody");
  log.WriteLog(CString(u"GetHTMLBody"));
  try {
    if (!spMailItem) throw E_POINTER;
    return spMailItem->get_HTMLBody(pbstrHTMLBody);
  } catch (...) {
    // A broken item never ends the archiving thread.
    BWLOG_CONDITION(log, u"__except", LOGGER::SEVERITY_FAILURE);
    return E_FAIL;
  }
}

CString FillMailInfoText(const char16_t* pszText, const char16_t* pszBody, const char16_t* pszTo,
                         const char16_t* pszCc, const char16_t* pszBcc,
                         const char16_t* pszSenderName, const char16_t* pszSenderAddress) {
  CString strText;
  if (pszText) strText = pszText;
  // The body follows the subject text with one blank whenever a subject text was given.
  if (pszBody) {
    if (pszText || !strText.IsEmpty()) strText += u" ";
    AppendSearchWords(strText, pszBody, false);
  }
  for (const char16_t* pszAddress : {pszTo, pszCc, pszBcc, pszSenderName, pszSenderAddress}) {
    if (!pszAddress) continue;
    if (!strText.IsEmpty()) strText += u" ";
    AppendSearchWords(strText, pszAddress, true);
  }
  return strText;
}

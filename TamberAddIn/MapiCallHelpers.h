// Small helpers of the add-in's MAPI calls: the failure lines every call site logs, the hex text
// of an entry id, and an owner for a MAPI-allocated block.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "Common/Utility/CUtility.h"
#include "Platform/Com/Unknown.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiDefs.h"
#include "Platform/Mapi/MapiStoreInterfaces.h"
#include "Platform/Mapi/MapiUtil.h"

// Logs a failed MAPI call: the call's text (severity 2) and its result line, e.g.
// "pPSTDB->GetProps failed" and "GetProps returned 0x%08lx".
inline void LogMapiFailure(LOGGER::CBWFuncLog& log, const char16_t* pszFailed,
                           const char16_t* pszReturnedFormat, HRESULT hr) {
  BWLOG_CONDITION(log, pszFailed, LOGGER::SEVERITY_FAILURE);
  log.LogFormat(pszReturnedFormat, static_cast<ULONG>(hr));
}

// Logs a save the mail store refused (SaveChanges of a message or of a folder): the call's text
// and its result line, and the cause in words when the result names one.
inline void LogMailStoreRefusal(LOGGER::CBWFuncLog& log, const char16_t* pszFailed, HRESULT hr) {
  LogMapiFailure(log, pszFailed, u"SaveChanges returned 0x%08lx", hr);
  if (hr == STG_E_MEDIUMFULL) {
    BWLOG_CONDITION(log, u"the mail store is full", LOGGER::SEVERITY_FAILURE);
  }
}

// Upper-case hex text of an entry id, two digits per byte: the form the folder keys hold.
inline CString EntryIdText(const SBinary& entryId) {
  return CUtility::BinToHexString(entryId.lpb, entryId.cb);
}

// Owns one block from MAPIAllocateBuffer (property values, tag arrays, entry ids) and frees it.
template <class T>
class CMapiBuffer {
 public:
  CMapiBuffer() = default;
  ~CMapiBuffer() { Reset(); }
  CMapiBuffer(const CMapiBuffer&) = delete;
  CMapiBuffer& operator=(const CMapiBuffer&) = delete;

  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  T& operator[](size_t i) const { return m_p[i]; }
  // For out arguments: frees what is held first.
  T** Out() {
    Reset();
    return &m_p;
  }
  void Reset() {
    if (m_p) MAPIFreeBuffer(std::exchange(m_p, nullptr));
  }

 private:
  T* m_p = nullptr;
};

// The display name of |pObject| (a store, a folder); empty when it has none or there is none.
inline CString DisplayNameOf(IMAPIProp* pObject) {
  CMapiBuffer<SPropValue> name;
  if (!pObject || FAILED(HrGetOneProp(pObject, PR_DISPLAY_NAME_W, name.Out())) ||
      PROP_TYPE(name->ulPropTag) != PT_UNICODE || !name->Value.lpszW)
    return {};
  return CString(name->Value.lpszW);
}

// A property-tag array of a fixed size, laid out as SPropTagArray.
template <ULONG N>
struct SizedPropTagArray {
  ULONG cValues = N;
  std::array<ULONG, N> aulPropTag{};
  LPSPropTagArray get() { return reinterpret_cast<LPSPropTagArray>(this); }
};

// Opens the folder |entryId| through |container| (a store or a folder) with MAPI_BEST_ACCESS.
// Null on failure, logged with |pszFailed| and the OpenEntry result line.
template <class Container>
inline IMAPIFolder* OpenFolder(Container* container, const SBinary& entryId,
                               LOGGER::CBWFuncLog& log, const char16_t* pszFailed) {
  ULONG objectType = 0;
  platform::ComPtr<IUnknown> object;
  HRESULT hr = container->OpenEntry(entryId.cb, reinterpret_cast<LPENTRYID>(entryId.lpb), nullptr,
                                    MAPI_BEST_ACCESS, &objectType, object.Out());
  IMAPIFolder* folder = nullptr;
  if (SUCCEEDED(hr))
    hr = object->QueryInterface(IID_IMAPIFolder, reinterpret_cast<void**>(&folder));
  if (FAILED(hr)) {
    LogMapiFailure(log, pszFailed, u"OpenEntry returned 0x%08lx", hr);
    return nullptr;
  }
  return folder;
}

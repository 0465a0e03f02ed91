#include "Common/MsgFile/CMsgFile.h"

#include <memory>

#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Ole/LockBytes.h"
#include "Platform/Ole/StgApi.h"

namespace {

// Read-write, exclusive and transacted: the message may be changed in memory by its users, but
// nothing is ever committed, so the stored file or block stays as it was.
constexpr DWORD kOpenMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED;
constexpr char16_t kPropertyStream[] = u"__properties_version1.0";

// A property value from GetOneProp, freed when it goes out of scope.
struct FreePropValue {
  void operator()(SPropValue* value) const { MAPIFreeBuffer(value); }
};
using OwnedPropValue = std::unique_ptr<SPropValue, FreePropValue>;

}  // namespace

CMsgFile::CMsgFile()
    : m_pMessage(nullptr),
      m_pStorage(nullptr),
      m_pMalloc(MAPIGetDefaultMalloc()),
      m_pMsgSession(nullptr),
      m_bIsopen(FALSE) {}

CMsgFile::~CMsgFile() {
  Close();
  for (LPSPropValue value : m_binaryValues) MAPIFreeBuffer(value);
  // MAPIGetDefaultMalloc's allocator is not reference counted.
  m_pMalloc = nullptr;
}

// The steps every Open takes first. FALSE, nothing left initialised, when the object is open
// already or MAPI or OLE cannot start.
BOOL CMsgFile::BeginOpen() {
  if (m_bIsopen) return FALSE;
  if (FAILED(MAPIInitialize(nullptr))) return FALSE;
  if (FAILED(OleInitialize(nullptr))) {
    MAPIUninitialize();
    return FALSE;
  }
  return TRUE;
}

BOOL CMsgFile::Open(HGLOBAL hGlobal) {
  LOGGER::CBWFuncLog log(u"CMsgFile::Open");
  if (!BeginOpen()) return FALSE;
  // The lock bytes leave the block to the caller; the storage holds its own reference to them.
  platform::ComPtr<ILockBytes> lockBytes;
  IStorage* pStorage = nullptr;
  if (FAILED(CreateILockBytesOnHGlobal(hGlobal, FALSE, lockBytes.Out())) ||
      FAILED(
          StgOpenStorageOnILockBytes(lockBytes.get(), nullptr, kOpenMode, nullptr, 0, &pStorage))) {
    MAPIUninitialize();
    return FALSE;
  }
  return OpenStorage(pStorage);
}

BOOL CMsgFile::Open(LPCWSTR pszFileName) {
  LOGGER::CBWFuncLog log(u"CMsgFile::Open");
  if (!BeginOpen()) return FALSE;
  IStorage* pStorage = nullptr;
  if (nullptr == pszFileName ||
      FAILED(StgOpenStorage(pszFileName, nullptr, kOpenMode, nullptr, 0, &pStorage))) {
    MAPIUninitialize();
    return FALSE;
  }
  return OpenStorage(pStorage);
}

// Takes the storage's reference. A failure undoes the earlier steps of Open, so a failed Open
// leaves the object closed and the MAPI initialisation balanced.
BOOL CMsgFile::OpenStorage(IStorage* pStorage) {
  m_pStorage = pStorage;
  // A storage without a property stream would open as a new, empty message; a damaged file
  // whose directory lost its entries looks like that. It is not a message to read.
  platform::ComPtr<IStream> properties;
  if (FAILED(m_pStorage->OpenStream(kPropertyStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                    properties.Out()))) {
    ReleaseAll();
    return FALSE;
  }
  properties.Reset();
  if (FAILED(OpenIMsgSession(m_pMalloc, 0, &m_pMsgSession))) {
    m_pMsgSession = nullptr;
    ReleaseAll();
    return FALSE;
  }
  if (FAILED(OpenIMsgOnIStg(m_pMsgSession, MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer,
                            m_pMalloc, nullptr, m_pStorage, nullptr, 0, 0, &m_pMessage))) {
    m_pMessage = nullptr;
    ReleaseAll();
    return FALSE;
  }
  m_bIsopen = TRUE;
  return TRUE;
}

void CMsgFile::ReleaseAll() {
  if (m_pMessage) m_pMessage->Release();
  m_pMessage = nullptr;
  if (m_pMsgSession) CloseIMsgSession(m_pMsgSession);
  m_pMsgSession = nullptr;
  if (m_pStorage) m_pStorage->Release();
  m_pStorage = nullptr;
  MAPIUninitialize();
  m_bIsopen = FALSE;
}

void CMsgFile::Close() {
  LOGGER::CBWFuncLog log(u"CMsgFile::Close");
  if (!m_bIsopen) return;
  ReleaseAll();
}

LPSPropValue CMsgFile::GetOneProp(ULONG ulTag) {
  if (!m_bIsopen || nullptr == m_pMessage) return nullptr;
  LPSPropValue value = nullptr;
  if (FAILED(HrGetOneProp(m_pMessage, ulTag, &value))) return nullptr;
  return value;
}

BOOL CMsgFile::GetEmailTagBinary(ULONG ulTag, SBinary* pBin) {
  LOGGER::CBWFuncLog log(u"CMsgFile::GetEmailTagBinary");
  if (nullptr == pBin || PROP_TYPE(ulTag) != PT_BINARY) return FALSE;
  LPSPropValue value = GetOneProp(ulTag);
  if (nullptr == value) return FALSE;
  // The caller keeps a pointer into the value, so the value lives as long as this object.
  m_binaryValues.push_back(value);
  pBin->cb = value->Value.bin.cb;
  pBin->lpb = value->Value.bin.lpb;
  return TRUE;
}

LONG CMsgFile::GetEmailTagLong(ULONG ulTag) {
  LOGGER::CBWFuncLog log(u"CMsgFile::GetEmailTagLong");
  const OwnedPropValue value(GetOneProp(ulTag));
  return value ? value->Value.l : 0;
}

bool CMsgFile::GetEmailTagBool(ULONG ulTag) {
  LOGGER::CBWFuncLog log(u"CMsgFile::GetEmailTagBool");
  const OwnedPropValue value(GetOneProp(ulTag));
  return value && value->Value.b != 0;
}

FILETIME CMsgFile::GetEmailTagFileTime(ULONG ulTag) {
  LOGGER::CBWFuncLog log(u"CMsgFile::GetEmailTagFileTime");
  const OwnedPropValue value(GetOneProp(ulTag));
  return value ? value->Value.ft : FILETIME{0, 0};
}

BOOL CMsgFile::GetEmailTagString(ULONG ulTag, CString& strValue) {
  LOGGER::CBWFuncLog log(u"CMsgFile::GetEmailTagString");
  // Any other type's value would be read as UTF-16 text past its end.
  if (PROP_TYPE(ulTag) != PT_UNICODE) return FALSE;
  const OwnedPropValue value(GetOneProp(ulTag));
  if (!value) return FALSE;
  strValue = value->Value.lpszW;
  return TRUE;
}

FILETIME CMsgFile::GetEmailReciptTime() {
  LOGGER::CBWFuncLog log(u"CMsgFile::GetEmailReciptTime");
  return GetEmailTagFileTime(PR_RECEIPT_TIME);
}

FILETIME CMsgFile::GetEmailMessageDeliveryTime() {
  LOGGER::CBWFuncLog log(u"CMsgFile::GetEmailMessageDeliveryTime");
  return GetEmailTagFileTime(PR_MESSAGE_DELIVERY_TIME);
}

FILETIME CMsgFile::GetEmailCreationTime() {
  const OwnedPropValue value(GetOneProp(PR_CREATION_TIME));
  return value ? value->Value.ft : FILETIME{0, 0};
}

bool CMsgFile::GetEmailHasAttach() {
  LOGGER::CBWFuncLog log(u"CMsgFile::GetEmailHasAttach");
  return GetEmailTagBool(PR_HASATTACH);
}

CString CMsgFile::GetEmailCc() {
  LOGGER::CBWFuncLog log(u"CMsgFile::GetEmailCc");
  CString result;
  GetEmailTagString(PR_DISPLAY_CC_W, result);
  return result;
}

CString CMsgFile::GetEmailBcc() {
  LOGGER::CBWFuncLog log(u"CMsgFile::GetEmailBcc");
  CString result;
  GetEmailTagString(PR_DISPLAY_BCC_W, result);
  return result;
}

#include "TamberAddIn/MessageContainerBuilder.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "Common/SQL/StorageResults.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/GlobalMemory.h"
#include "Platform/Win32/KnownFolders.h"
#include "Platform/ZipEngine/CZipArchive.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/ContainerPacker.h"

namespace {

constexpr int kDefaultLevel = -1;  // the engine's default: zlib level 6
constexpr int kSmartLevel = 7;
constexpr unsigned long kCopyBufferSize = 65536;
// Room for a container's headers beside its data: local and central entries with the name and
// the AES extra field, salt, password check, authentication code and the end record.
constexpr size_t kContainerOverhead = 4096;
// Unused room in a container block that is not worth a copy to give back.
constexpr size_t kKeptSlack = 16 * 1024;

// The private temporary folder, ending in a separator; empty when the system gives none.
CString TemporaryFolder() {
  const DWORD length = GetTempPathW(0, nullptr);
  if (length == 0) return CString();
  std::vector<char16_t> buffer(length + 1, u'\0');
  if (GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data()) == 0) return CString();
  return CString(buffer.data());
}

// Locks a moveable block for as long as the object lives.
class BlockLock {
 public:
  explicit BlockLock(HGLOBAL block) : m_block(block), m_data(GlobalLock(block)) {}
  ~BlockLock() {
    if (m_data) GlobalUnlock(m_block);
  }
  BlockLock(const BlockLock&) = delete;
  BlockLock& operator=(const BlockLock&) = delete;
  BYTE* data() const { return static_cast<BYTE*>(m_data); }

 private:
  HGLOBAL m_block;
  void* m_data;
};

}  // namespace

CMessageContainerBuilder::CMessageContainerBuilder(CConnect& connect) : m_connect(connect) {}

CMessageContainerBuilder::~CMessageContainerBuilder() {
  if (m_hMem) GlobalFree(m_hMem);
  if (m_hResult) GlobalFree(m_hResult);
  RemoveTemporaryFile();
}

void CMessageContainerBuilder::RemoveTemporaryFile() {
  if (m_strSaveName.IsEmpty()) return;
  std::error_code ec;
  std::filesystem::remove(platform::ToFsPath(m_strSaveName.GetString()), ec);
  m_strSaveName.Empty();
}

bool CMessageContainerBuilder::SaveInMemory(IMessage* pMessage) {
  LOGGER::CBWFuncLog log(u"CMessageContainerBuilder::SaveInMemory");
  m_hMem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0);
  if (!m_hMem) {
    BWLOG_CONDITION(log, u"if( ! hMem )", LOGGER::SEVERITY_RECOVERABLE);
    return false;
  }
  const HRESULT hr = m_connect.SaveToMSG(pMessage, m_hMem);
  if (FAILED(hr)) {
    GlobalFree(m_hMem);
    m_hMem = nullptr;
    BWLOG_CONDITION(log, u"hr = SaveToMSG( pMessage, hMem ) failed", LOGGER::SEVERITY_RECOVERABLE);
    log.LogFormat(u"hr = SaveToMSG( pMessage, hMem ) returned 0x%08lx", static_cast<ULONG>(hr));
    return false;
  }
  return true;
}

bool CMessageContainerBuilder::SaveToFile(IMessage* pMessage) {
  LOGGER::CBWFuncLog log(u"CMessageContainerBuilder::SaveToFile");
  const CString strTempPath = TemporaryFolder();
  if (strTempPath.IsEmpty()) {
    BWLOG_CONDITION(log, u"if( strTempPath.IsEmpty( ) )", LOGGER::SEVERITY_FAILURE);
    return false;
  }
  // Named before the save, so that whatever the save leaves behind is removed with the object.
  m_strSaveName = strTempPath + u"msg.tmp";
  const HRESULT hr = m_connect.SaveToMSG(pMessage, m_strSaveName.GetString());
  if (FAILED(hr)) {
    BWLOG_CONDITION(log, u"hr = SaveToMSG( pMessage, strSaveName ) failed",
                    LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"hr = SaveToMSG( pMessage, strSaveName ) returned 0x%08lx",
                  static_cast<ULONG>(hr));
    BWLOG_CONDITION(log, u"if( ! bSaved )", LOGGER::SEVERITY_FAILURE);
    return false;
  }
  return true;
}

bool CMessageContainerBuilder::SetResult(const void* pBytes, size_t size) {
  if (size == 0 || size > 0xFFFFFFFFu) return false;
  m_hResult = GlobalAlloc(GMEM_FIXED, size);
  if (!m_hResult) return false;
  std::memcpy(m_hResult, pBytes, size);  // a fixed block's handle is its address
  m_ulResultSize = static_cast<ULONG>(size);
  return true;
}

bool CMessageContainerBuilder::PackEntry(const BYTE* pAdded, size_t inputSize,
                                         const CString& strSourcePath, const CString& strBaseName,
                                         BOOL bSecure, const CString& strArchiveKey,
                                         HGLOBAL& hResult, ULONG& ulSize) {
  LOGGER::CBWFuncLog log(u"CMessageContainerBuilder::Pack");
  hResult = nullptr;
  ulSize = 0;
  // A secured archive without its key would write the message in clear under the secured flag.
  if (bSecure && strArchiveKey.IsEmpty()) {
    BWLOG_CONDITION(log, u"if( strArchiveKey.IsEmpty( ) )", LOGGER::SEVERITY_FAILURE);
    return false;
  }
  // The container is written straight into the block the record keeps: deflate never grows the
  // data by more than a few bytes in 16 KB, and the rest is headers and the entry's name twice.
  const size_t capacity = inputSize + (inputSize >> 9) + kContainerOverhead +
                          4 * static_cast<size_t>(strBaseName.GetLength());
  if (capacity > 0xFFFFFFFFu) return false;
  HGLOBAL hBlock = GlobalAlloc(GMEM_FIXED, capacity);
  if (!hBlock) {
    BWLOG_CONDITION(log, u"if( ! hMem )", LOGGER::SEVERITY_FAILURE);
    return false;
  }
  CZipArchive zip;
  bool bOK = false;
  size_t length = 0;
  try {
    CZipMemFile container(static_cast<BYTE*>(hBlock), static_cast<UINT>(capacity), 0);
    container.SetLength(0);
    zip.Open(container, CZipArchive::zipCreate);
    if (bSecure) {
      log.WriteLog(CString(u"Before Zip.SetPassword"));
      zip.SetPassword(strArchiveKey.GetString());
      zip.SetEncryptionMethod(CZipArchive::encWinZipAes256);
    }
    if (pAdded) {
      CZipMemFile added(const_cast<BYTE*>(pAdded), static_cast<UINT>(inputSize), 0);
      bOK = zip.AddNewFile(added, strBaseName.GetString(), kDefaultLevel, kSmartLevel,
                           kCopyBufferSize);
      if (!bOK) {
        BWLOG_CONDITION(log, u"if( ! Zip.AddNewFile( mfAdded, strBaseName) )",
                        LOGGER::SEVERITY_FAILURE);
        log.LogFormat(u"strBaseName = %s", strBaseName.GetString());
      }
    } else {
      bOK = zip.AddNewFile(strSourcePath.GetString(), strBaseName.GetString(), kDefaultLevel,
                           kSmartLevel, kCopyBufferSize);
      if (!bOK) {
        BWLOG_CONDITION(log, u"if( ! Zip.AddNewFile( strSaveName, strBaseName ) )",
                        LOGGER::SEVERITY_FAILURE);
        log.LogFormat(u"strSaveName = %s", strSourcePath.GetString());
        log.LogFormat(u"strBaseName = %s", strBaseName.GetString());
      }
    }
    if (bOK) {
      zip.Close();
      length = static_cast<size_t>(container.GetLength());
      bOK = length > 0 && container.GetData() == hBlock;
    }
  } catch (const CZipException& e) {
    BWLOG_CONDITION(log, u"catch... Zip.Open() - CZipException", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"e.m_iCause = %d", e.m_iCause);
    bOK = false;
  } catch (...) {
    BWLOG_CONDITION(log, u"catch... Zip.Open()", LOGGER::SEVERITY_FAILURE);
    bOK = false;
  }
  if (!bOK) {
    BWLOG_CONDITION(log, u"if( FALSE == bOK )", LOGGER::SEVERITY_FAILURE);
    zip.Close(CZipArchive::afAfterException);
    GlobalFree(hBlock);
    return false;
  }
  // Much room left over (mail deflates well) is given back by moving the container into a block
  // of its size; a little is kept rather than copying the container once more.
  const size_t slack = capacity - length;
  const UINT flags = slack > capacity / 4 && slack > kKeptSlack ? GMEM_MOVEABLE : 0;
  HGLOBAL hSized = GlobalReAlloc(hBlock, length, flags);
  if (hSized) hBlock = hSized;
  hResult = hBlock;
  ulSize = static_cast<ULONG>(length);
  return true;
}

bool CMessageContainerBuilder::PackBytes(const BYTE* pData, size_t size, const CString& strBaseName,
                                         BOOL bSecure, const CString& strArchiveKey,
                                         HGLOBAL& hResult, ULONG& ulSize) {
  return pData &&
         PackEntry(pData, size, CString(), strBaseName, bSecure, strArchiveKey, hResult, ulSize);
}

bool CMessageContainerBuilder::Pack(const CString& strBaseName, BOOL bSecure,
                                    const CString& strArchiveKey) {
  if (m_hMem) {
    BlockLock lock(m_hMem);
    return PackBytes(lock.data(), GlobalSize(m_hMem), strBaseName, bSecure, strArchiveKey,
                     m_hResult, m_ulResultSize);
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(platform::ToFsPath(m_strSaveName.GetString()), ec);
  if (ec) return false;
  return PackEntry(nullptr, static_cast<size_t>(size), m_strSaveName, strBaseName, bSecure,
                   strArchiveKey, m_hResult, m_ulResultSize);
}

bool CMessageContainerBuilder::TakeSavedBytes() {
  if (m_hMem) {
    BlockLock lock(m_hMem);
    return lock.data() && SetResult(lock.data(), GlobalSize(m_hMem));
  }
  LOGGER::CBWFuncLog log(u"CMessageContainerBuilder::TakeSavedBytes");
  std::ifstream file(platform::ToFsPath(m_strSaveName.GetString()), std::ios::binary);
  std::error_code ec;
  const auto size = std::filesystem::file_size(platform::ToFsPath(m_strSaveName.GetString()), ec);
  bool ok = file && !ec && size > 0 && size <= 0xFFFFFFFFu;
  if (ok) {
    m_hResult = GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(size));
    ok = m_hResult && file.read(static_cast<char*>(m_hResult), static_cast<std::streamsize>(size));
  }
  if (!ok) {
    log.WriteLog(CString(u"ReadFile failed"));
    if (m_hResult) GlobalFree(m_hResult);
    m_hResult = nullptr;
    return false;
  }
  m_ulResultSize = static_cast<ULONG>(size);
  return true;
}

int CMessageContainerBuilder::Build(IMessage* pMessage, ULONG ulMessageSize, BOOL bHasSize,
                                    const CString& strBaseName, BOOL bCompress, BOOL bSecure,
                                    const CString& strArchiveKey, ULONG& ulFlags,
                                    CContainerPacker* pPacker) {
  const bool bSmall = !bHasSize || ulMessageSize < kMemoryBound;
  // A failed memory save is no failure: the file path is taken instead.
  if (!(bSmall && SaveInMemory(pMessage)) && !SaveToFile(pMessage)) return kFailed;
  if (m_connect.CaptureStopRequested()) return kStopped;
  // A secured archive always packs: its messages are never stored in clear.
  if (bCompress || bSecure) {
    if (pPacker && m_hMem && !(bSecure && strArchiveKey.IsEmpty())) {
      // Packed on the packer's workers; the job takes the compound file over.
      m_pPending =
          pPacker->Submit(std::exchange(m_hMem, nullptr), strBaseName, bSecure, strArchiveKey);
    } else if (!Pack(strBaseName, bSecure, strArchiveKey)) {
      return kFailed;
    }
    ulFlags |= TAMBER_FLAG_ZIPPED;
    if (bSecure) ulFlags |= TAMBER_FLAG_SECURED;
  } else if (!TakeSavedBytes()) {
    return kFailed;
  }
  // The plain compound file is not kept longer than needed.
  if (m_hMem) {
    GlobalFree(m_hMem);
    m_hMem = nullptr;
  }
  RemoveTemporaryFile();
  return kBuilt;
}

HGLOBAL CMessageContainerBuilder::DetachData(ULONG& ulSize) {
  ulSize = m_ulResultSize;
  m_ulResultSize = 0;
  return std::exchange(m_hResult, nullptr);
}

std::shared_ptr<CPackJob> CMessageContainerBuilder::DetachPending() {
  return std::move(m_pPending);
}

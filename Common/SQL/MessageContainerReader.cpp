#include "Common/SQL/MessageContainerReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Common/SQL/StorageResults.h"
#include "Platform/Win32/GlobalMemory.h"
#include "Platform/ZipEngine/CZipArchive.h"

namespace {

HGLOBAL NewBlock(const BYTE* pData, size_t nLen) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, nLen);
  if (!block) return nullptr;
  if (nLen > 0) {
    void* target = GlobalLock(block);
    if (!target) {
      GlobalFree(block);
      return nullptr;
    }
    std::memcpy(target, pData, nLen);
    GlobalUnlock(block);
  }
  return block;
}

}  // namespace

int CopyStoredMessage(const BYTE* pData, int nLen, ExtractedMessage& out) {
  HGLOBAL block = NewBlock(pData, nLen > 0 ? static_cast<size_t>(nLen) : 0);
  if (!block) return 0;
  out.hData = block;
  out.dwSize = static_cast<DWORD>(nLen > 0 ? nLen : 0);
  out.EntryName.Empty();
  return TAMBER_SUCCESS;
}

ULONGLONG MessageSizeLimit(LONGLONG lRowMessageSize, int nStoredLength) {
  // Twice the client's figure; mail rarely deflates to less than a tenth, so 64 times the
  // stored length stands in where the row's figure is missing or is the container's own size.
  constexpr ULONGLONG kFloor = 4ULL << 20;                 // small messages never come near it
  constexpr ULONGLONG kMostAMessageHolds = 0xFFFFFFFFULL;  // a block's size is a DWORD
  const ULONGLONG fromRow =
      lRowMessageSize > 0 ? 2ULL * static_cast<ULONGLONG>(lRowMessageSize) : 0;
  const ULONGLONG fromContainer =
      nStoredLength > 0 ? 64ULL * static_cast<ULONGLONG>(nStoredLength) : 0;
  return std::min(kMostAMessageHolds, std::max({kFloor, fromRow, fromContainer}));
}

int ExtractMessageContainer(const BYTE* pData, int nLen, bool bSecured, const char16_t* pszPassword,
                            ULONGLONG ullMaxSize, ExtractedMessage& out) {
  // The container is read in place from SQLite's row buffer; the engine only reads it.
  CZipMemFile stored(const_cast<BYTE*>(pData), static_cast<UINT>(nLen), 0);
  CZipMemFile extracted(1024);
  CZipArchive zip;
  try {
    zip.Open(stored, CZipArchive::zipOpen);
    if (bSecured && pszPassword && *pszPassword) zip.SetPassword(pszPassword);
    // The engine refuses data beyond the entry's own size, so this bounds what is held.
    const CZipFileHeader* header = zip.GetFileInfo(0);
    if (!header || header->GetUncomprSize() > ullMaxSize) {
      zip.Close(CZipArchive::afAbort);
      return 0;
    }
    // A failed extraction must not pass for an empty message.
    if (!zip.ExtractFile(0, extracted, true, 65536)) {
      zip.Close(CZipArchive::afAbort);
      return 0;
    }
    CString entryName;
    if (CZipFileHeader* header = zip.GetFileInfo(0)) entryName = header->GetFileName(true);
    zip.Close(CZipArchive::afAbort);  // opened for reading: nothing to write

    const auto length = static_cast<size_t>(extracted.GetLength());
    std::unique_ptr<BYTE, decltype(&std::free)> bytes(extracted.Detach(), &std::free);
    HGLOBAL block = NewBlock(bytes.get(), length);
    if (!block) return 0;
    out.hData = block;
    out.dwSize = static_cast<DWORD>(length);
    out.EntryName = entryName;
    return TAMBER_SUCCESS;
  } catch (const CZipException& error) {
    zip.Close(CZipArchive::afAfterException);
    return error.m_iCause == CZipException::badPassword ? TAMBER_ERROR_WRONG_PASSWORD : 0;
  }
}

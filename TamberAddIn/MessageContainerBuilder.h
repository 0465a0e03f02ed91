// The data bytes of one captured message: the message saved as a compound-file message (in
// memory below 1 MiB, else through "msg.tmp" in the private temporary folder) and, when the
// archive compresses or is secured, packed into a ZIP container with one entry, encrypted with
// the archive key (WinZip AES-256) when secured. The result is one fixed global memory block that
// the captured-message record takes over: the container is written into that block, so a
// message is held as one container, not as a container and its copy.
//
// Given a packer, a message saved in memory is packed on the packer's workers: Build then hands
// back a pending job (DetachPending) instead of the data, and the batch takes the container from
// the job before it writes the batch's rows.
//
// Every working block and the temporary file go with the object, whatever the outcome. Used on
// the archiving thread only; PackBytes on any thread.
#pragma once

#include <memory>

#include "Platform/Mapi/MapiInterfaces.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CConnect;
class CContainerPacker;
class CPackJob;

class CMessageContainerBuilder {
 public:
  // Results of Build, as message capture gives them on.
  enum : int { kFailed = 0, kBuilt = 1, kStopped = 2 };
  // Messages of this size (PR_MESSAGE_SIZE) or more are saved through the temporary file.
  static constexpr ULONG kMemoryBound = 0x100000;

  explicit CMessageContainerBuilder(CConnect& connect);
  ~CMessageContainerBuilder();
  CMessageContainerBuilder(const CMessageContainerBuilder&) = delete;
  CMessageContainerBuilder& operator=(const CMessageContainerBuilder&) = delete;

  // Saves and, when asked or secured, packs the message; `bHasSize` FALSE when the message
  // reports no size. Adds TAMBER_FLAG_ZIPPED (and TAMBER_FLAG_SECURED) to ulFlags when packed.
  // kStopped when a stop was requested once the message was saved.
  // With |pPacker| a message saved in memory is packed on its workers (DetachPending).
  int Build(IMessage* pMessage, ULONG ulMessageSize, BOOL bHasSize, const CString& strBaseName,
            BOOL bCompress, BOOL bSecure, const CString& strArchiveKey, ULONG& ulFlags,
            CContainerPacker* pPacker = nullptr);

  // Hands the fixed block with the data over to the caller; null before a successful Build and
  // when the packing is pending.
  HGLOBAL DetachData(ULONG& ulSize);
  // Hands the pending packing over to the caller; null when Build packed (or did not pack).
  std::shared_ptr<CPackJob> DetachPending();

  // Packs |size| bytes of a compound file into a container written straight into a new fixed
  // block (|hResult|, |ulSize| bytes); false (and nothing to free) on failure. Thread-safe.
  static bool PackBytes(const BYTE* pData, size_t size, const CString& strBaseName, BOOL bSecure,
                        const CString& strArchiveKey, HGLOBAL& hResult, ULONG& ulSize);

 private:
  bool SaveInMemory(IMessage* pMessage);
  bool SaveToFile(IMessage* pMessage);
  bool Pack(const CString& strBaseName, BOOL bSecure, const CString& strArchiveKey);
  // The zip engine's part of packing: one entry from the memory file |pAdded| or, without one,
  // from the file |strSourcePath|, into a container block sized for |inputSize| bytes.
  static bool PackEntry(const BYTE* pAdded, size_t inputSize, const CString& strSourcePath,
                        const CString& strBaseName, BOOL bSecure, const CString& strArchiveKey,
                        HGLOBAL& hResult, ULONG& ulSize);
  bool TakeSavedBytes();
  // A fixed block holding a copy of `size` bytes.
  bool SetResult(const void* pBytes, size_t size);
  void RemoveTemporaryFile();

  CConnect& m_connect;
  HGLOBAL m_hMem = nullptr;  // the compound file saved in memory (moveable)
  CString m_strSaveName;     // "msg.tmp" once the file path is taken
  HGLOBAL m_hResult = nullptr;
  ULONG m_ulResultSize = 0;
  std::shared_ptr<CPackJob> m_pPending;
};

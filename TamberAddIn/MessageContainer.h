// The data bytes of one captured message: the message saved as a compound-file message (in
// memory below 1 MiB, else through "msg.tmp" in the private temporary folder) and, when the
// archive compresses or is secured, packed into a ZIP container with one entry, encrypted with
// the archive key (WinZip AES-256) when secured. The result is one fixed global memory block that
// the captured-message record takes over.
//
// Every working block and the temporary file go with the object, whatever the outcome. Used on
// the archiving thread only.
#pragma once

#include "Platform/Mapi/MapiInterfaces.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinTypes.h"

class CConnect;

class CMessageContainer {
 public:
  // Results of Build, as message capture gives them on.
  enum : int { kFailed = 0, kBuilt = 1, kStopped = 2 };
  // Messages of this size (PR_MESSAGE_SIZE) or more are saved through the temporary file.
  static constexpr ULONG kMemoryBound = 0x100000;

  explicit CMessageContainer(CConnect& connect);
  ~CMessageContainer();
  CMessageContainer(const CMessageContainer&) = delete;
  CMessageContainer& operator=(const CMessageContainer&) = delete;

  // Saves and, when asked or secured, packs the message; `bHasSize` FALSE when the message
  // reports no size. Adds TAMBER_FLAG_ZIPPED (and TAMBER_FLAG_SECURED) to ulFlags when packed.
  // kStopped when a stop was requested once the message was saved.
  int Build(IMessage* pMessage, ULONG ulMessageSize, BOOL bHasSize, const CString& strBaseName,
            BOOL bCompress, BOOL bSecure, const CString& strArchiveKey, ULONG& ulFlags);

  // Hands the fixed block with the data over to the caller; null before a successful Build.
  HGLOBAL DetachData(ULONG& ulSize);

 private:
  bool SaveInMemory(IMessage* pMessage);
  bool SaveToFile(IMessage* pMessage);
  bool Pack(const CString& strBaseName, BOOL bSecure, const CString& strArchiveKey);
  bool TakeSavedBytes();
  // A fixed block holding a copy of `size` bytes.
  bool SetResult(const void* pBytes, size_t size);
  void RemoveTemporaryFile();

  CConnect& m_connect;
  HGLOBAL m_hMem = nullptr;  // the compound file saved in memory (moveable)
  CString m_strSaveName;     // "msg.tmp" once the file path is taken
  HGLOBAL m_hResult = nullptr;
  ULONG m_ulResultSize = 0;
};

// libFuzzer entry: opens the input as a message on a global memory block and reads everything a
// caller of the message-file reader reaches: every property of the message, its recipients and
// attachments, embedded messages (nested) and the decompressed RTF body. Any crash, leak or
// sanitizer report here is a fault in our reading of outside data.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/MsgSession.h"
#include "Platform/Mapi/RtfStream.h"
#include "Platform/Ole/StgApi.h"
#include "Platform/Win32/GlobalMemory.h"

namespace {

using platform::ComPtr;

void ReadAllOf(IStream* stream) {
  char buffer[4096];
  ULONG read = 0;
  while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0) {
  }
}

// Every property, by list and all at once, both in Unicode and as stored; large values as streams.
void ReadProps(IMAPIProp* object) {
  for (ULONG flags : {ULONG{0}, ULONG{MAPI_UNICODE}}) {
    ULONG count = 0;
    LPSPropValue values = nullptr;
    if (SUCCEEDED(object->GetProps(nullptr, flags, &count, &values))) MAPIFreeBuffer(values);
  }
  LPSPropTagArray tags = nullptr;
  if (FAILED(object->GetPropList(MAPI_UNICODE, &tags))) return;
  ULONG count = 0;
  LPSPropValue values = nullptr;
  if (SUCCEEDED(object->GetProps(tags, MAPI_UNICODE, &count, &values))) MAPIFreeBuffer(values);
  for (ULONG i = 0; i < tags->cValues; ++i) {
    ULONG type = PROP_TYPE(tags->aulPropTag[i]);
    if (type != PT_BINARY && type != PT_UNICODE && type != PT_STRING8) continue;
    ComPtr<IUnknown> stream;
    if (SUCCEEDED(object->OpenProperty(tags->aulPropTag[i], &IID_IStream, 0, 0, stream.Out()))) {
      ReadAllOf(static_cast<IStream*>(stream.get()));
    }
  }
  // The names of the named properties among them.
  LPSPropTagArray named = tags;
  ULONG nameCount = 0;
  LPMAPINAMEID* names = nullptr;
  if (SUCCEEDED(object->GetNamesFromIDs(&named, nullptr, 0, &nameCount, &names))) {
    MAPIFreeBuffer(names);
  }
  MAPIFreeBuffer(tags);
}

void ReadTable(IMAPITable* table) {
  ULONG count = 0;
  table->GetRowCount(0, &count);
  LPSRowSet rows = nullptr;
  if (SUCCEEDED(table->QueryRows(1000, 0, &rows))) FreeProws(rows);
}

void ReadMessage(IMessage* message, int depth) {
  ReadProps(message);
  ComPtr<IUnknown> rtf;
  if (SUCCEEDED(message->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, 0, 0, rtf.Out()))) {
    ComPtr<IStream> plain;
    if (SUCCEEDED(WrapCompressedRTFStream(static_cast<IStream*>(rtf.get()), 0, plain.Out()))) {
      ReadAllOf(plain.get());
    }
  }
  ComPtr<IMAPITable> recipients;
  if (SUCCEEDED(message->GetRecipientTable(MAPI_UNICODE, recipients.Out()))) {
    ReadTable(recipients.get());
  }
  ComPtr<IMAPITable> attachments;
  if (FAILED(message->GetAttachmentTable(MAPI_UNICODE, attachments.Out()))) return;
  LPSRowSet rows = nullptr;
  if (FAILED(attachments->QueryRows(1000, 0, &rows))) return;
  for (ULONG i = 0; i < rows->cRows; ++i) {
    const SRow& row = rows->aRow[i];
    for (ULONG c = 0; c < row.cValues; ++c) {
      if (row.lpProps[c].ulPropTag != PR_ATTACH_NUM) continue;
      ComPtr<IAttach> attach;
      if (FAILED(message->OpenAttach(row.lpProps[c].Value.ul, nullptr, 0, attach.Out()))) continue;
      ReadProps(attach.get());
      ComPtr<IUnknown> embedded;
      if (depth < 8 && SUCCEEDED(attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0,
                                                      embedded.Out()))) {
        ReadMessage(static_cast<IMessage*>(embedded.get()), depth + 1);
      }
    }
  }
  FreeProws(rows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return 0;
  if (size > 0) {
    void* target = GlobalLock(block);
    std::memcpy(target, data, size);
    GlobalUnlock(block);
  }
  ComPtr<ILockBytes> bytes;
  if (FAILED(CreateILockBytesOnHGlobal(block, TRUE, bytes.Out()))) {
    GlobalFree(block);
    return 0;
  }
  ComPtr<IStorage> storage;
  if (FAILED(StgOpenStorageOnILockBytes(bytes.get(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                        nullptr, 0, storage.Out()))) {
    return 0;
  }
  ComPtr<IMessage> message;
  if (SUCCEEDED(OpenIMsgOnIStg(nullptr, MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer,
                               MAPIGetDefaultMalloc(), nullptr, storage.get(), nullptr, 0, 0,
                               message.Out()))) {
    ReadMessage(message.get(), 0);
  }
  return 0;
}

// Message files built through the message-on-storage layer.
#include "tests/Migrator/TestMail.h"

#include <cstring>
#include <stdexcept>

#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiDefs.h"
#include "Platform/Mapi/MapiStoreInterfaces.h"
#include "Platform/Mapi/MsgSession.h"
#include "Platform/Ole/LockBytes.h"
#include "Platform/Ole/StgApi.h"
#include "Platform/Win32/GlobalMemory.h"

namespace tamber::test {

namespace {

using platform::ComPtr;

// MakeMsgBytes stacks three layers over one memory block: lock bytes on the block, a storage on
// the lock bytes and a message on the storage. Properties are set first, AddAttachment adds the
// attachments, and then the message is saved before the storage is committed, so that the changes
// pass down to the block. The block's bytes are copied out last. Every HRESULT on the way goes
// through Check, which turns a failure into a std::runtime_error naming the step.
void Check(HRESULT hr, const char* what) {
  if (FAILED(hr)) throw std::runtime_error(std::string("test mail: ") + what);
}

// The value borrows the buffer of the text, so the string must outlive the SetProps call that
// reads it.
SPropValue Text(ULONG tag, const std::u16string& text) {
  SPropValue value{};
  value.ulPropTag = tag;
  value.Value.lpszW = const_cast<LPWSTR>(text.c_str());
  return value;
}

void AddAttachment(IMessage* message, const TestAttachment& a) {
  ComPtr<IAttach> attach;
  ULONG number = 0;
  Check(message->CreateAttach(nullptr, 0, &number, attach.Out()), "CreateAttach");
  std::vector<SPropValue> props;
  SPropValue method{};
  method.ulPropTag = PR_ATTACH_METHOD;
  method.Value.l = ATTACH_BY_VALUE;
  props.push_back(method);
  // An empty name leaves its property out altogether, so a reader finds it missing rather than
  // empty.
  if (!a.longName.empty()) props.push_back(Text(PR_ATTACH_LONG_FILENAME_W, a.longName));
  if (!a.shortName.empty()) props.push_back(Text(PR_ATTACH_FILENAME_W, a.shortName));
  if (!a.displayName.empty()) props.push_back(Text(PR_DISPLAY_NAME_W, a.displayName));
  if (a.size != 0) {
    SPropValue size{};
    size.ulPropTag = PR_ATTACH_SIZE;
    size.Value.l = a.size;
    props.push_back(size);
  }
  Check(attach->SetProps(static_cast<ULONG>(props.size()), props.data(), nullptr), "SetProps");
  // In MAPI an attachment is kept only when it is saved itself and the message is saved after it.
  Check(attach->SaveChanges(0), "attachment SaveChanges");
}

}  // namespace

std::vector<std::uint8_t> MakeMsgBytes(const TestMail& mail) {
  // The block starts at zero bytes and must be movable, because the lock bytes reallocate it as
  // the compound file grows.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0);
  if (!block) throw std::runtime_error("test mail: no block");
  {
    ComPtr<ILockBytes> bytes;
    // FALSE keeps the block alive when the lock bytes are released, so freeing it stays the job of
    // this function.
    Check(CreateILockBytesOnHGlobal(block, FALSE, bytes.Out()), "lock bytes");
    ComPtr<IStorage> storage;
    Check(StgCreateDocfileOnILockBytes(bytes.get(), 0x11002, 0, storage.Out()), "docfile");
    Check(WriteClassStg(storage.get(), CLSID_MailMessage), "class");
    ComPtr<IMessage> message;
    Check(OpenIMsgOnIStg(nullptr, MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer,
                         MAPIGetDefaultMalloc(), nullptr, storage.get(), nullptr, 0, 0,
                         message.Out()),
          "OpenIMsgOnIStg");
    std::vector<SPropValue> props = {Text(PR_SUBJECT_W, mail.subject), Text(PR_BODY_W, mail.body)};
    if (!mail.cc.empty()) props.push_back(Text(PR_DISPLAY_CC_W, mail.cc));
    if (!mail.bcc.empty()) props.push_back(Text(PR_DISPLAY_BCC_W, mail.bcc));
    if (mail.deliveryTime != 0) {
      SPropValue time{};
      time.ulPropTag = PR_MESSAGE_DELIVERY_TIME;
      // A FILETIME holds the 64-bit time in two halves: 0x01DA6EFF12345678 gives the low part
      // 0x12345678 and the high part 0x01DA6EFF.
      time.Value.ft.dwLowDateTime = static_cast<DWORD>(mail.deliveryTime);
      time.Value.ft.dwHighDateTime = static_cast<DWORD>(mail.deliveryTime >> 32);
      props.push_back(time);
    }
    Check(message->SetProps(static_cast<ULONG>(props.size()), props.data(), nullptr), "props");
    for (const TestAttachment& a : mail.attachments) AddAttachment(message.get(), a);
    Check(message->SaveChanges(KEEP_OPEN_READWRITE), "SaveChanges");
    Check(storage->Commit(0), "Commit");
    HGLOBAL back = nullptr;
    // Growing may have given the block another handle, so the current one is fetched while the
    // lock bytes still exist.
    Check(GetHGlobalFromILockBytes(bytes.get(), &back), "block");
    block = back;
  }
  const auto* data = static_cast<const std::uint8_t*>(GlobalLock(block));
  // The length is what GlobalSize reports for the block, not one read from the compound file.
  std::vector<std::uint8_t> result(data, data + GlobalSize(block));
  GlobalUnlock(block);
  GlobalFree(block);
  return result;
}

}  // namespace tamber::test

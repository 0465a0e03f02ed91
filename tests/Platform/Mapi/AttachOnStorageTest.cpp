// Attachments of a message on storage: a save that keeps the attachment open copies its working
// content into the message and the attachment goes on with it; a save that closes the attachment
// moves the content into the message, after which the attachment takes no change and never empties
// the message's entry; two attachment objects over one attachment keep their own content; and a
// copy of a message, which reads the source's attachments in place, leaves them as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/MsgSession.h"
#include "Platform/Ole/Storage.h"

namespace {

using platform::ComPtr;
using Bytes = std::vector<BYTE>;

ComPtr<IMessage> NewMessage() {
  ComPtr<IMessage> message;
  EXPECT_EQ(OpenIMsgOnIStg(nullptr, MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer,
                           MAPIGetDefaultMalloc(), nullptr,
                           platform::ole::MakeMemoryStorage().get(), nullptr, 0, 0,
                           message.Out()),
            S_OK);
  return message;
}

HRESULT SetData(IAttach* attach, const Bytes& data) {
  SPropValue value{};
  value.ulPropTag = PR_ATTACH_DATA_BIN;
  value.Value.bin = {static_cast<ULONG>(data.size()), const_cast<BYTE*>(data.data())};
  return attach->SetProps(1, &value, nullptr);
}

// The attachment's data, or "<absent>" as bytes.
Bytes DataOf(IMAPIProp* attach) {
  LPSPropValue value = nullptr;
  if (FAILED(HrGetOneProp(attach, PR_ATTACH_DATA_BIN, &value))) return Bytes{'<', '-', '>'};
  Bytes data(value->Value.bin.lpb, value->Value.bin.lpb + value->Value.bin.cb);
  MAPIFreeBuffer(value);
  return data;
}

// The data of the message's attachment `number` as the message holds it now.
Bytes SavedData(IMessage* message, ULONG number) {
  ComPtr<IAttach> attach;
  if (FAILED(message->OpenAttach(number, nullptr, 0, attach.Out()))) return Bytes{'?'};
  return DataOf(attach.get());
}

Bytes Patterned(std::size_t size, BYTE seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(seed + i * 7);
  return bytes;
}

TEST(AttachOnStorageTest, EachSaveLeavesItsContentInTheMessage) {
  const Bytes first = Patterned(100000, 1), second = Patterned(5000, 2);
  struct Case {
    const char* name;
    ULONG flags;
    bool staysOpen;
  };
  for (const Case& c : {Case{"kept open for writing", KEEP_OPEN_READWRITE, true},
                        Case{"kept open for reading", KEEP_OPEN_READONLY, true},
                        Case{"closed", 0, false}}) {
    SCOPED_TRACE(c.name);
    auto message = NewMessage();
    ComPtr<IAttach> attach;
    ULONG number = 0;
    ASSERT_EQ(message->CreateAttach(nullptr, 0, &number, attach.Out()), S_OK);
    ASSERT_EQ(SetData(attach.get(), first), S_OK);
    ASSERT_EQ(attach->SaveChanges(c.flags), S_OK);
    EXPECT_EQ(SavedData(message.get(), number), first);
    if (c.staysOpen) {
      // Still its own working copy: it reads what it saved, and a second save replaces the first.
      EXPECT_EQ(DataOf(attach.get()), first);
      if (c.flags == KEEP_OPEN_READWRITE) {
        ASSERT_EQ(SetData(attach.get(), second), S_OK);
        ASSERT_EQ(attach->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
        EXPECT_EQ(SavedData(message.get(), number), second);
        EXPECT_EQ(DataOf(attach.get()), second);
      }
    } else {
      // Done with: it takes no change, and saving it again does not empty the message's entry.
      EXPECT_EQ(SetData(attach.get(), second), MAPI_E_NO_ACCESS);
      EXPECT_EQ(attach->SaveChanges(0), MAPI_E_NO_ACCESS);
      EXPECT_EQ(SavedData(message.get(), number), first);
    }
    ComPtr<IMAPITable> table;
    ASSERT_EQ(message->GetAttachmentTable(0, table.Out()), S_OK);
    ULONG rows = 0;
    ASSERT_EQ(table->GetRowCount(0, &rows), S_OK);
    EXPECT_EQ(rows, 1u);
  }
}

TEST(AttachOnStorageTest, TwoObjectsOverOneAttachmentKeepTheirOwnContent) {
  const Bytes base = Patterned(3000, 3), mine = Patterned(200, 4), theirs = Patterned(300, 5);
  auto message = NewMessage();
  ULONG number = 0;
  {
    ComPtr<IAttach> created;
    ASSERT_EQ(message->CreateAttach(nullptr, 0, &number, created.Out()), S_OK);
    ASSERT_EQ(SetData(created.get(), base), S_OK);
    ASSERT_EQ(created->SaveChanges(0), S_OK);
  }
  ComPtr<IAttach> a, b;
  ASSERT_EQ(message->OpenAttach(number, nullptr, MAPI_MODIFY, a.Out()), S_OK);
  ASSERT_EQ(message->OpenAttach(number, nullptr, MAPI_MODIFY, b.Out()), S_OK);
  ASSERT_EQ(SetData(a.get(), mine), S_OK);
  ASSERT_EQ(a->SaveChanges(0), S_OK);
  EXPECT_EQ(SavedData(message.get(), number), mine);
  EXPECT_EQ(DataOf(b.get()), base);
  ASSERT_EQ(SetData(b.get(), theirs), S_OK);
  ASSERT_EQ(b->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  EXPECT_EQ(SavedData(message.get(), number), theirs);
}

TEST(AttachOnStorageTest, CopyingAMessageLeavesItsAttachmentsAsTheyWere) {
  const Bytes data = Patterned(300000, 6);
  auto source = NewMessage();
  ULONG byValue = 0, embedded = 0;
  {
    ComPtr<IAttach> attach;
    ASSERT_EQ(source->CreateAttach(nullptr, 0, &byValue, attach.Out()), S_OK);
    ASSERT_EQ(SetData(attach.get(), data), S_OK);
    ASSERT_EQ(attach->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    ComPtr<IAttach> holder;
    ASSERT_EQ(source->CreateAttach(nullptr, 0, &embedded, holder.Out()), S_OK);
    ComPtr<IUnknown> inner;
    ASSERT_EQ(holder->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0,
                                   MAPI_CREATE | MAPI_MODIFY, inner.Out()),
              S_OK);
    auto* innerMessage = static_cast<IMessage*>(inner.get());
    SPropValue subject{};
    subject.ulPropTag = PR_SUBJECT_W;
    subject.Value.lpszW = const_cast<LPWSTR>(u"inner");
    ASSERT_EQ(innerMessage->SetProps(1, &subject, nullptr), S_OK);
    ASSERT_EQ(innerMessage->SaveChanges(0), S_OK);
    ASSERT_EQ(holder->SaveChanges(0), S_OK);
  }
  auto target = NewMessage();
  ASSERT_EQ(source->CopyTo(0, nullptr, nullptr, 0, nullptr, &IID_IMessage, target.get(), 0,
                           nullptr),
            S_OK);
  for (IMessage* message : {source.get(), target.get()}) {
    EXPECT_EQ(SavedData(message, byValue), data);
    ComPtr<IAttach> holder;
    ASSERT_EQ(message->OpenAttach(embedded, nullptr, 0, holder.Out()), S_OK);
    ComPtr<IUnknown> inner;
    ASSERT_EQ(holder->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, inner.Out()), S_OK);
    LPSPropValue subject = nullptr;
    ASSERT_EQ(HrGetOneProp(static_cast<IMessage*>(inner.get()), PR_SUBJECT_W, &subject), S_OK);
    EXPECT_EQ(std::u16string(subject->Value.lpszW), u"inner");
    MAPIFreeBuffer(subject);
  }
}

}  // namespace

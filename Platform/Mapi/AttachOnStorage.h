// Stands in for an attachment of a message on storage (IAttach): a working copy of one
// attachment, put back into its message by SaveChanges. PR_ATTACH_DATA_OBJ opens as IID_IMessage
// (the embedded message) or, for by-value data, PR_ATTACH_DATA_BIN as a stream.
//
// SaveChanges with KEEP_OPEN_READONLY or KEEP_OPEN_READWRITE copies the working content into the
// message, and the attachment goes on as it was. Without either flag the caller is done with the
// attachment (it only releases it), so the content moves into the message instead of being copied
// and the attachment takes no further change (MAPI_E_NO_ACCESS); it then reads as empty.
#pragma once

#include "Platform/Mapi/MessageOnStorage.h"

namespace platform::mapi {

class AttachOnStorage final : public PropObject<IAttach> {
 public:
  AttachOnStorage(ComPtr<MessageOnStorage> message, AttachmentData data, bool writable);
  // A read-only attachment that reads `entry`, one of `message`'s own attachments, in place rather
  // than from a copy. Only for a caller that releases it before anything changes the message's
  // attachments (copying a message does).
  AttachOnStorage(ComPtr<MessageOnStorage> message, AttachmentData& entry);

  HRESULT SaveChanges(ULONG flags) override;
  HRESULT OpenProperty(ULONG tag, LPCIID iid, ULONG interfaceOptions, ULONG flags,
                       LPUNKNOWN* object) override;
  HRESULT CopyTo(ULONG excludedIidCount, LPCIID excludedIids, LPSPropTagArray excludedProps,
                 ULONG_PTR uiParam, LPMAPIPROGRESS progress, LPCIID iid, LPVOID target, ULONG flags,
                 LPSPropProblemArray* problems) override;

 protected:
  bool Implements(REFIID iid) const override {
    return iid == IID_IAttachment || iid == IID_IMAPIProp;
  }
  PropertyMap& Props() override { return m_content->props; }
  UINT InheritedCodePage() override { return m_message->CodePage(); }

 private:
  ComPtr<MessageOnStorage> m_message;
  AttachmentData m_data;
  AttachmentData* m_content;  // &m_data, or the message's own entry
};

}  // namespace platform::mapi

// Stands in for an attachment of a message on storage (IAttach): a working copy of one
// attachment, put back into its message by SaveChanges. PR_ATTACH_DATA_OBJ opens as IID_IMessage
// (the embedded message) or, for by-value data, PR_ATTACH_DATA_BIN as a stream.
#pragma once

#include "Platform/Mapi/MessageOnStorage.h"

namespace platform::mapi {

class AttachOnStorage final : public PropObject<IAttach> {
 public:
  AttachOnStorage(ComPtr<MessageOnStorage> message, AttachmentData data, bool writable);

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
  PropertyMap& Props() override { return m_data.props; }
  UINT InheritedCodePage() override { return m_message->CodePage(); }

 private:
  ComPtr<MessageOnStorage> m_message;
  AttachmentData m_data;
};

}  // namespace platform::mapi

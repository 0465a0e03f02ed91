// Stands in for MAPI's message on structured storage (the IMessage of OpenIMsgOnIStg): a message
// whose content is a MessageData, loaded from a message file's storage (or from an attachment,
// for an embedded message) and written back by SaveChanges. Unsaved changes are dropped on
// release. Embedded messages share the top-level message's named properties. Not thread-safe.
// Not provided: submission, read-receipt handling in SetReadFlag (it only sets the flag),
// attachment rendering, progress objects.
#pragma once

#include <functional>
#include <memory>

#include "Platform/Mapi/MessageData.h"
#include "Platform/Mapi/PropObject.h"

namespace platform::mapi {

class MessageOnStorage : public PropObject<IMessage> {
 public:
  // Where SaveChanges puts the message's content; it gets SaveChanges' flags.
  using Saver = std::function<HRESULT(const MessageData&, const NamedPropertyMap&, ULONG)>;

  MessageOnStorage(MessageData data, std::shared_ptr<NamedPropertyMap> names, bool writable,
                   Saver saver);

  // A message over a message file's root storage (empty storage: a new message). Fails as
  // ReadMessage and NamedPropertyMap::Load fail.
  static HRESULT Open(IStorage* storage, bool writable, IMessage** message);

  HRESULT SaveChanges(ULONG flags) override;
  HRESULT OpenProperty(ULONG tag, LPCIID iid, ULONG interfaceOptions, ULONG flags,
                       LPUNKNOWN* object) override;
  HRESULT CopyTo(ULONG excludedIidCount, LPCIID excludedIids, LPSPropTagArray excludedProps,
                 ULONG_PTR uiParam, LPMAPIPROGRESS progress, LPCIID iid, LPVOID target, ULONG flags,
                 LPSPropProblemArray* problems) override;
  HRESULT GetAttachmentTable(ULONG flags, LPMAPITABLE* table) override;
  HRESULT OpenAttach(ULONG attachmentNumber, LPCIID iid, ULONG flags,
                     LPATTACH* attachment) override;
  // A read-only attachment over the message's own entry, read in place instead of copied (a large
  // attachment is then not held twice while it is copied elsewhere). The caller releases it
  // before anything adds, removes or saves an attachment of this message.
  HRESULT OpenAttachInPlace(ULONG attachmentNumber, LPATTACH* attachment);
  HRESULT CreateAttach(LPCIID iid, ULONG flags, ULONG* attachmentNumber,
                       LPATTACH* attachment) override;
  HRESULT DeleteAttach(ULONG attachmentNumber, ULONG_PTR uiParam, LPMAPIPROGRESS progress,
                       ULONG flags) override;
  HRESULT GetRecipientTable(ULONG flags, LPMAPITABLE* table) override;
  HRESULT ModifyRecipients(ULONG flags, LPADRLIST recipients) override;
  HRESULT SubmitMessage(ULONG flags) override;
  HRESULT SetReadFlag(ULONG flags) override;

  // The working content (what SaveChanges would write).
  MessageData& data() { return m_data; }
  const std::shared_ptr<NamedPropertyMap>& SharedNames() const { return m_names; }
  // The code page of the message's 8-bit strings (MessageCodePage.h).
  UINT CodePage() const { return CodePageOf(m_data.props, m_inheritedCodePage); }
  // For an embedded message: its attachment's code page, the fallback of its own.
  void SetInheritedCodePage(UINT codePage) { m_inheritedCodePage = codePage; }

 protected:
  bool Implements(REFIID iid) const override { return iid == IID_IMessage || iid == IID_IMAPIProp; }
  PropertyMap& Props() override { return m_data.props; }
  UINT InheritedCodePage() override { return m_inheritedCodePage; }

 private:
  // The attachment numbered so, or null.
  AttachmentData* FindAttachment(ULONG attachmentNumber);

  MessageData m_data;
  UINT m_inheritedCodePage = 0;
  Saver m_saver;
};

}  // namespace platform::mapi

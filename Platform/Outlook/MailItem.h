// Stands in for the mail client's mail item (_MailItem) over a message of the folder-based store:
// EntryID, Subject, HTMLBody, and the user-facing calls Reply, ReplyAll, Forward, Display and
// Delete, which show nothing here but are recorded in the application's ItemActionLog. HTMLBody
// is PR_HTML (in the code page of PR_INTERNET_CPID, UTF-8 without one), else the HTML carried in
// the compressed RTF body (HtmlInRtf.h), else the plain-text body escaped as the store offers it.
// Reply, ReplyAll and Forward give an unsaved response item (no entry id) that can be displayed.
// Delete moves the message into the store's Deleted Items folder, or removes it for good when it
// is there already. Failures throw _com_error (Platform/Com/ComError.h) as the wrapped calls do;
// get_HTMLBody returns its HRESULT instead. The first read of an item takes the content loaded
// when it was opened; later reads load the message again. One thread at a time per item.
// Not provided: sending, saving edits, recipients and attachments collections, inspectors.
#pragma once

#include <memory>
#include <string>

#include "Platform/Com/Bstr.h"
#include "Platform/Com/Unknown.h"
#include "Platform/Mapi/MailStore.h"
#include "Platform/Outlook/ItemActionLog.h"

namespace platform::outlook {

class MailItem final : public ComObject<IUnknown> {
 public:
  // The item of `message` in `store`. Throws _com_error(MAPI_E_NOT_FOUND) when it is gone.
  static ComPtr<MailItem> Open(std::shared_ptr<mapi::MailStore> store, const GUID& message,
                               std::shared_ptr<ItemActionLog> log);

  // Upper-case hex of PR_ENTRYID; empty for an unsaved response.
  std::u16string GetEntryID() const;
  std::u16string GetSubject();
  std::u16string GetMessageClass();
  // S_OK with a new BSTR the caller frees; E_POINTER for a null out value; the store's error
  // (MAPI_E_NOT_FOUND) when the message is gone.
  HRESULT get_HTMLBody(BSTR* html);
  std::u16string GetHTMLBody();

  ComPtr<MailItem> Reply();
  ComPtr<MailItem> ReplyAll();
  ComPtr<MailItem> Forward();
  void Display(bool modal = false);
  void Delete();

 protected:
  // Answers _MailItem only for messages of a mail class ("IPM.Note" and its sub-classes, or no
  // class), as the mail client gives other items other interfaces.
  bool Implements(REFIID iid) const override;

 private:
  MailItem(std::shared_ptr<mapi::MailStore> store, const GUID& message,
           std::shared_ptr<ItemActionLog> log, bool isMail);
  MailItem(std::u16string subject, std::u16string html, std::shared_ptr<ItemActionLog> log);

  HRESULT Load(mapi::MessageData& data);
  ComPtr<MailItem> Respond(const char16_t* action, const char16_t* prefix);
  void Record(const char16_t* action);

  std::shared_ptr<mapi::MailStore> m_store;  // null for an unsaved response
  GUID m_message = GUID_NULL;
  std::shared_ptr<ItemActionLog> m_log;
  bool m_isMail = true;
  std::u16string m_responseSubject;
  std::u16string m_responseHtml;
  std::unique_ptr<mapi::MessageData> m_opened;  // loaded by Open, until the first read
};

// `item` as a mail item (a new reference), null when it is none.
ComPtr<MailItem> AsMailItem(IUnknown* item);

// The HTML body of a message's content, as HTMLBody gives it.
std::u16string HtmlBodyOf(const mapi::MessageData& data);

}  // namespace platform::outlook

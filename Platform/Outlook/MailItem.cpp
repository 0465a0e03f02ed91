/*
 * Presents a message as a mail item that can be read, answered, displayed and deleted. An item is
 * either backed by a store, with m_store and m_message naming the message, or is a response that
 * exists only in memory as a subject and HTML; a null m_store tells the two apart. Stored items
 * read their properties through Load, and responses share the log of the item they came from.
 * get_HTMLBody reports failure as an HRESULT, while the other readers and Delete throw _com_error.
 */
#include "Platform/Outlook/MailItem.h"

#include "Platform/Com/ComError.h"
#include "Platform/Mapi/CodePageText.h"
#include "Platform/Mapi/CompressedRtf.h"
#include "Platform/Mapi/MapiFaults.h"
#include "Platform/Mapi/MapiStoreInterfaces.h"
#include "Platform/Mapi/StoreMessage.h"
#include "Platform/Outlook/HtmlInRtf.h"
#include "Platform/Outlook/OutlookConstants.h"
#include "Platform/Win32/CaseMapping.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::outlook {
using namespace platform::mapi;

namespace {

// The look-up goes by property id alone, so a value stored under another type is still found and
// then converted. A missing or unconvertible value gives empty text.
std::u16string TextOf(const PropertyMap& props, ULONG tag) {
  auto found = props.find(PROP_ID(tag));
  if (found == props.end()) return {};
  auto text = ConvertValue(found->second, PT_UNICODE);
  return text ? UnicodeOf(*text) : std::u16string();
}

// An empty class counts as mail. The dot in the prefix matters: "IPM.Note.Custom" passes,
// "IPM.Notebook" does not.
bool IsMailClass(std::u16string_view messageClass) {
  std::u16string upper(messageClass);
  for (auto& c : upper) c = ToUpper16(c);
  return upper.empty() || upper == u"IPM" || upper == u"IPM.NOTE" ||
         upper.starts_with(u"IPM.NOTE.");
}

}  // namespace

// Tries the richest source first: stored HTML, then HTML carried inside the compressed RTF, then
// the plain body turned into HTML. RTF that cannot be decompressed or carries no HTML falls
// through to the plain body.
std::u16string HtmlBodyOf(const MessageData& data) {
  auto html = data.props.find(PROP_ID(PR_HTML));
  if (html != data.props.end()) {
    if (PROP_TYPE(html->second.tag) != PT_BINARY) return TextOf(data.props, PR_HTML);
    auto cpid = data.props.find(PROP_ID(PR_INTERNET_CPID));
    // Binary HTML is bytes in the message's own code page; without that property they are read as
    // UTF-8.
    UINT codePage = cpid == data.props.end() ? 65001 : static_cast<UINT>(LongOf(cpid->second));
    return DecodeCodePage(html->second.bytes, codePage);
  }
  auto rtf = data.props.find(PROP_ID(PR_RTF_COMPRESSED));
  if (rtf != data.props.end()) {
    std::vector<std::uint8_t> raw;
    if (SUCCEEDED(DecompressRtf(rtf->second.bytes, raw))) {
      if (auto carried = HtmlFromRtf(raw)) return *carried;
    }
  }
  return Utf8ToUtf16(HtmlOfText(TextOf(data.props, PR_BODY_W)));
}

MailItem::MailItem(std::shared_ptr<MailStore> store, const GUID& message,
                   std::shared_ptr<ItemActionLog> log, bool isMail)
    : m_store(std::move(store)), m_message(message), m_log(std::move(log)), m_isMail(isMail) {}

MailItem::MailItem(std::u16string subject, std::u16string html, std::shared_ptr<ItemActionLog> log)
    : m_log(std::move(log)),
      m_responseSubject(std::move(subject)),
      m_responseHtml(std::move(html)) {}

ComPtr<MailItem> MailItem::Open(std::shared_ptr<MailStore> store, const GUID& message,
                                std::shared_ptr<ItemActionLog> log) {
  auto folder = store->FolderOfMessage(message);
  MessageData data;
  if (!folder || FAILED(store->LoadMessage(message, *folder, data)))
    throw _com_error(MAPI_E_NOT_FOUND, u"The item could not be found in the store.");
  // The class has to be read before `data` is moved into m_opened below.
  bool isMail = IsMailClass(TextOf(data.props, PR_MESSAGE_CLASS_W));
  ComPtr<MailItem> item(new MailItem(std::move(store), message, std::move(log), isMail));
  // An item is mostly opened to be read at once: the first read takes what was loaded here
  // instead of parsing the message file a second time.
  item->m_opened = std::make_unique<MessageData>(std::move(data));
  return item;
}

// A message of another class still opens as a MailItem, but the mail interface is denied for it.
bool MailItem::Implements(REFIID iid) const { return iid == IID__MailItem && m_isMail; }

HRESULT MailItem::Load(MessageData& data) {
  // The data kept by Open serves one read only. With GetSubject followed by GetHTMLBody, the first
  // takes it and the second loads the message from the store again.
  if (m_opened) {
    data = std::move(*m_opened);
    m_opened.reset();
    return S_OK;
  }
  auto folder = m_store->FolderOfMessage(m_message);
  if (!folder) return MAPI_E_NOT_FOUND;
  HRESULT hr = m_store->LoadMessage(m_message, *folder, data);
  // A message file that vanishes after the folder look-up gives the same result as a message with
  // no folder.
  return hr == STG_E_FILENOTFOUND ? MAPI_E_NOT_FOUND : hr;
}

std::u16string MailItem::GetEntryID() const {
  return m_store ? HexText(m_store->EntryIdOf(EntryKind::Message, m_message)) : std::u16string();
}

std::u16string MailItem::GetSubject() {
  if (!m_store) return m_responseSubject;
  MessageData data;
  if (HRESULT hr = Load(data); FAILED(hr)) throw _com_error(hr);
  return TextOf(data.props, PR_SUBJECT_W);
}

std::u16string MailItem::GetMessageClass() {
  if (!m_store) return u"IPM.Note";
  MessageData data;
  if (HRESULT hr = Load(data); FAILED(hr)) throw _com_error(hr);
  return TextOf(data.props, PR_MESSAGE_CLASS_W);
}

HRESULT MailItem::get_HTMLBody(BSTR* html) {
  if (!html) return E_POINTER;
  *html = nullptr;
  // Taken before Load, so a fault returned here leaves the data kept by Open for the next read.
  if (auto fault = MapiFaults::Take(FaultPoint::HtmlBody)) return *fault;
  std::u16string text = m_responseHtml;
  if (m_store) {
    MessageData data;
    if (HRESULT hr = Load(data); FAILED(hr)) return hr;
    text = HtmlBodyOf(data);
  }
  *html = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *html ? S_OK : E_OUTOFMEMORY;
}

std::u16string MailItem::GetHTMLBody() {
  BSTR html = nullptr;
  if (HRESULT hr = get_HTMLBody(&html); FAILED(hr)) throw _com_error(hr);
  // The length comes from the BSTR itself, so an embedded null does not cut the text short.
  std::u16string text(html, SysStringLen(html));
  SysFreeString(html);
  return text;
}

void MailItem::Record(const char16_t* action) {
  std::u16string subject = m_store ? GetSubject() : m_responseSubject;
  m_log->Record({action, GetEntryID(), std::move(subject)});
}

// The prefix is added without looking at the subject: replying to "Lunch" gives "RE: Lunch", and
// replying to that response gives "RE: RE: Lunch". The action is logged first, so it stays
// recorded even if reading the body then fails.
ComPtr<MailItem> MailItem::Respond(const char16_t* action, const char16_t* prefix) {
  Record(action);
  return ComPtr<MailItem>(new MailItem(prefix + GetSubject(), GetHTMLBody(), m_log));
}

ComPtr<MailItem> MailItem::Reply() { return Respond(u"Reply", u"RE: "); }
ComPtr<MailItem> MailItem::ReplyAll() { return Respond(u"ReplyAll", u"RE: "); }
ComPtr<MailItem> MailItem::Forward() { return Respond(u"Forward", u"FW: "); }

void MailItem::Display(bool) { Record(u"Display"); }

void MailItem::Delete() {
  if (!m_store) {
    Record(u"Delete");
    return;
  }
  auto folder = m_store->FolderOfMessage(m_message);
  if (!folder) throw _com_error(MAPI_E_NOT_FOUND, u"The item could not be found in the store.");
  // Recorded while the message is still in place, since the log entry needs its subject and its
  // present entry id.
  Record(u"Delete");
  PropertyMap storeProps = m_store->StoreProps();
  std::optional<StoreEntryId> wastebasket;
  auto found = storeProps.find(PROP_ID(PR_IPM_WASTEBASKET_ENTRYID));
  if (found != storeProps.end()) wastebasket = StoreEntryId::Decode(found->second.bytes);
  HRESULT hr;
  // Without a wastebasket, or when the message already lies in it, the deletion is final;
  // otherwise the message is moved there.
  if (!wastebasket || wastebasket->object == *folder) {
    hr = m_store->DeleteMessage(m_message);
  } else {
    GUID moved;
    hr = m_store->TransferMessage(m_message, *m_store, wastebasket->object, true, moved);
    // The move gives the message a new GUID. Following it keeps this item usable, and a second
    // Delete then finds the message in the wastebasket and removes it for good.
    if (SUCCEEDED(hr)) m_message = moved;
  }
  if (FAILED(hr)) throw _com_error(hr, u"The item could not be deleted.");
}

ComPtr<MailItem> AsMailItem(IUnknown* item) {
  void* mail = nullptr;
  if (!item || FAILED(item->QueryInterface(IID__MailItem, &mail))) return {};
  // The void pointer is an interface pointer, so it goes back through IUnknown before the
  // downcast. The returned ComPtr takes over the reference QueryInterface added.
  return ComPtr<MailItem>(static_cast<MailItem*>(static_cast<IUnknown*>(mail)));
}

}  // namespace platform::outlook

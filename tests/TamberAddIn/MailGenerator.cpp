/*
 * Fills the Inbox of a mail profile with made-up messages through the MAPI interfaces. The
 * constructor logs on and keeps session, store and folder together in State; Generate then draws
 * each message's text and attachment and hands the fields to WriteMail, which creates, fills and
 * saves the message and reads back its id. The draws all come from one random engine, so a
 * message's content depends on the seed and on what was drawn before it, not on its number alone.
 */
#include "tests/TamberAddIn/MailGenerator.h"

#include <iterator>

#include "Platform/Mapi/InternetMessageTags.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiSession.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/StoreEntryId.h"
#include "Platform/Mapi/StoreFolder.h"
#include "Platform/Win32/TextConversion.h"

namespace tamber::test {

using platform::ComPtr;
using namespace platform::mapi;

// Members are destroyed in reverse order, so the folder goes before the store and the store before
// the session it came from.
struct MailGenerator::State {
  ComPtr<IMAPISession> session;
  std::shared_ptr<MailStore> store;
  ComPtr<IMAPIFolder> folder;
};

MailGenerator::MailGenerator(const std::filesystem::path& profile, unsigned seed)
    : m_state(new State), m_random(seed) {
  IMAPISession* raw = nullptr;
  MapiSession::Logon(profile, &raw);
  m_state->session = ComPtr<IMAPISession>(raw);
  m_state->store = static_cast<MapiSession*>(raw)->DefaultStore();
  // Folders are matched by display name and the search does not stop at a hit, so the last match
  // would win; with no match m_inbox keeps its zero value.
  for (const GUID& child : m_state->store->ChildFolders(m_state->store->RootFolder())) {
    if (UnicodeOf(m_state->store->FolderProps(child)[PROP_ID(PR_DISPLAY_NAME_W)]) == u"Inbox")
      m_inbox = child;
  }
  m_state->folder = ComPtr<IMAPIFolder>(new StoreFolder(m_state->store, m_inbox, true));
}

MailGenerator::~MailGenerator() { delete m_state; }

// A FILETIME counts 100 ns steps, so 36'000'000'000 of them make an hour. Number 24 gives
// 133'500'864'000'000'000, one day after number 0.
ULONGLONG MailGenerator::DeliveryTime(int number) {
  return 133'500'000'000'000'000ULL + static_cast<ULONGLONG>(number) * 36'000'000'000ULL;
}

// Appends whole words with their separators until at least |size| UTF-16 units are there. The
// longest step is eight letters and ".\r\n", so Words(24) returns 24 to 34 units; a size of 0
// gives an empty text and draws nothing.
std::u16string MailGenerator::Words(size_t size) {
  static const char16_t* const kWords[] = {
      u"meeting", u"report", u"quarter", u"please", u"review", u"attached", u"thanks",
      u"project", u"budget", u"team",    u"update", u"client", u"schedule", u"deadline",
      u"the",     u"and",    u"for",     u"with",   u"from",   u"we",       u"will",
      u"next",    u"week",   u"figures", u"draft",  u"final",  u"numbers",  u"call"};
  std::u16string text;
  while (text.size() < size) {
    text += kWords[m_random() % std::size(kWords)];
    text += (m_random() % 12 == 0) ? u".\r\n" : u" ";
  }
  return text;
}

// A new message reaches the folder only with its own SaveChanges, so a return before that leaves
// nothing behind. A failure after it, while the id is read back, leaves the saved message there
// although |id| is GUID_NULL.
HRESULT WriteMail(IMAPIFolder* folder, const MailFields& fields, GUID& id) {
  id = GUID_NULL;
  ComPtr<IMessage> message;
  HRESULT hr = folder->CreateMessage(nullptr, 0, message.Out());
  if (FAILED(hr)) return hr;
  // SPropValue holds writable texts: these are the fields' own copies.
  std::u16string cls = fields.messageClass, subject = fields.subject, body = fields.body,
                 sender = fields.senderName, address = fields.senderAddress, to = fields.displayTo;
  std::vector<SPropValue> values;
  // Stores only a pointer into |value|, which is why it takes a reference: the string must stay
  // alive and unchanged until SetProps has run.
  auto text = [&values](ULONG tag, std::u16string& value) {
    SPropValue v{};
    v.ulPropTag = tag;
    v.Value.lpszW = value.data();
    values.push_back(v);
  };
  text(PR_MESSAGE_CLASS_W, cls);
  text(PR_SUBJECT_W, subject);
  text(PR_BODY_W, body);
  text(PR_SENDER_NAME_W, sender);
  text(PR_SENDER_EMAIL_ADDRESS_W, address);
  if (fields.sentRepresenting) {
    text(PR_SENT_REPRESENTING_NAME_W, sender);
    text(PR_SENT_REPRESENTING_EMAIL_ADDRESS_W, address);
  }
  if (!to.empty()) text(PR_DISPLAY_TO_W, to);
  // Tests whether a value was given, not the value itself, so importance 0 is still written.
  if (fields.importance) {
    SPropValue v{};
    v.ulPropTag = PR_IMPORTANCE;
    v.Value.l = *fields.importance;
    values.push_back(v);
  }
  SPropValue delivery{};
  delivery.ulPropTag = PR_MESSAGE_DELIVERY_TIME;
  // Splits the 64-bit count into halves: 133'500'000'000'000'000 becomes high 31'082'890 and low
  // 3'984'834'560.
  delivery.Value.ft.dwLowDateTime = static_cast<DWORD>(fields.deliveryTime);
  delivery.Value.ft.dwHighDateTime = static_cast<DWORD>(fields.deliveryTime >> 32);
  values.push_back(delivery);
  hr = message->SetProps(static_cast<ULONG>(values.size()), values.data(), nullptr);
  if (FAILED(hr)) return hr;

  if (!fields.attachment.empty()) {
    ComPtr<IAttach> attach;
    ULONG number = 0;
    hr = message->CreateAttach(nullptr, 0, &number, attach.Out());
    if (FAILED(hr)) return hr;
    std::u16string name = u"figures.bin";
    SPropValue props[4]{};
    props[0].ulPropTag = PR_ATTACH_METHOD;
    props[0].Value.l = ATTACH_BY_VALUE;
    props[1].ulPropTag = PR_ATTACH_DATA_BIN;
    props[1].Value.bin = {static_cast<ULONG>(fields.attachment.size()),
                          const_cast<BYTE*>(fields.attachment.data())};
    props[2].ulPropTag = PR_ATTACH_LONG_FILENAME_W;
    props[2].Value.lpszW = name.data();
    props[3].ulPropTag = ::PR_ATTACH_SIZE;
    props[3].Value.l = static_cast<LONG>(fields.attachment.size());
    hr = attach->SetProps(4, props, nullptr);
    // The attachment has to be saved before the message, since it becomes part of the message only
    // through the message's later save.
    if (SUCCEEDED(hr)) hr = attach->SaveChanges(0);
    if (FAILED(hr)) return hr;
  }
  hr = message->SaveChanges(0);
  if (FAILED(hr)) return hr;

  LPSPropValue entryId = nullptr;
  hr = HrGetOneProp(message.get(), PR_ENTRYID, &entryId);
  if (FAILED(hr)) return hr;
  // The span points into the buffer that HrGetOneProp allocated, so decoding comes before the
  // buffer is freed.
  auto decoded = StoreEntryId::Decode(
      std::span<const std::uint8_t>(entryId->Value.bin.lpb, entryId->Value.bin.cb));
  MAPIFreeBuffer(entryId);
  if (!decoded) return E_FAIL;
  id = decoded->object;
  return S_OK;
}

// A message that cannot be written is left out and the numbering goes on, so the result can be
// shorter than |count| and its positions need not match the message numbers.
std::vector<GUID> MailGenerator::Generate(int first, int count, const MailShape& shape) {
  std::vector<GUID> ids;
  for (int index = first; index < first + count; ++index) {
    MailFields mail;
    mail.subject = Words(24) + u" #" + platform::Utf8ToUtf16(std::to_string(index));
    // The fallback of 1 avoids a remainder by zero; bodies then have the fixed size |minBody|.
    const size_t span = shape.maxBody > shape.minBody ? shape.maxBody - shape.minBody : 1;
    // Halved because the limits are bytes and a UTF-16 unit takes two. The defaults draw 2048 to
    // 40959 bytes, so Words is asked for 1024 to 20479 units.
    mail.body = Words((shape.minBody + m_random() % span) / 2);
    mail.senderName = u"Jane Doe";
    mail.senderAddress = u"jane.doe@example.org";
    mail.sentRepresenting = shape.sentRepresenting;
    mail.importance = 1;  // normal
    mail.deliveryTime = DeliveryTime(index);
    // With |largeEvery| 50 these are numbers 49, 99 and so on, while |attachmentEvery| 5 picks 0,
    // 5, 10. A value of 0 switches either off before the remainder is taken.
    const bool large = shape.largeEvery > 0 && index % shape.largeEvery == shape.largeEvery - 1;
    if (large || (shape.attachmentEvery > 0 && index % shape.attachmentEvery == 0)) {
      // The ordinary size runs from 20480 to 204799 bytes; a large attachment has a fixed size and
      // takes no draw for it.
      mail.attachment.resize(large ? 2 * 1024 * 1024 : 20 * 1024 + m_random() % (180 * 1024));
      for (auto& b : mail.attachment) b = static_cast<BYTE>(m_random());
    }
    GUID id{};
    if (SUCCEEDED(WriteMail(m_state->folder.get(), mail, id))) ids.push_back(id);
  }
  return ids;
}

}  // namespace tamber::test

#include "tests/TamberAddIn/MailGenerator.h"

#include <iterator>

#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiSession.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/StoreEntryId.h"
#include "Platform/Mapi/StoreFolder.h"
#include "Platform/Win32/TextConversion.h"

namespace tamber::test {

using platform::ComPtr;
using namespace platform::mapi;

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
  for (const GUID& child : m_state->store->ChildFolders(m_state->store->RootFolder())) {
    if (UnicodeOf(m_state->store->FolderProps(child)[PROP_ID(PR_DISPLAY_NAME_W)]) == u"Inbox")
      m_inbox = child;
  }
  m_state->folder = ComPtr<IMAPIFolder>(new StoreFolder(m_state->store, m_inbox, true));
}

MailGenerator::~MailGenerator() { delete m_state; }

ULONGLONG MailGenerator::DeliveryTime(int number) {
  return 133'500'000'000'000'000ULL + static_cast<ULONGLONG>(number) * 36'000'000'000ULL;
}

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

std::vector<GUID> MailGenerator::Generate(int first, int count, const MailShape& shape) {
  std::vector<GUID> ids;
  for (int index = first; index < first + count; ++index) {
    ComPtr<IMessage> message;
    m_state->folder->CreateMessage(nullptr, 0, message.Out());
    std::u16string subject = Words(24) + u" #" + platform::Utf8ToUtf16(std::to_string(index));
    const size_t span = shape.maxBody > shape.minBody ? shape.maxBody - shape.minBody : 1;
    std::u16string body = Words((shape.minBody + m_random() % span) / 2);
    std::u16string sender = u"Jane Doe", address = u"jane.doe@example.org", cls = u"IPM.Note";
    SPropValue values[7]{};
    values[0].ulPropTag = PR_SUBJECT_W;
    values[0].Value.lpszW = subject.data();
    values[1].ulPropTag = PR_BODY_W;
    values[1].Value.lpszW = body.data();
    values[2].ulPropTag = PR_SENDER_NAME_W;
    values[2].Value.lpszW = sender.data();
    values[3].ulPropTag = PR_SENDER_EMAIL_ADDRESS_W;
    values[3].Value.lpszW = address.data();
    values[4].ulPropTag = PR_MESSAGE_CLASS_W;
    values[4].Value.lpszW = cls.data();
    values[5].ulPropTag = 0x00170003;  // importance: normal
    values[5].Value.l = 1;
    values[6].ulPropTag = PR_MESSAGE_DELIVERY_TIME;
    const ULONGLONG when = DeliveryTime(index);
    values[6].Value.ft.dwLowDateTime = static_cast<DWORD>(when);
    values[6].Value.ft.dwHighDateTime = static_cast<DWORD>(when >> 32);
    message->SetProps(7, values, nullptr);
    const bool large = shape.largeEvery > 0 && index % shape.largeEvery == shape.largeEvery - 1;
    if (large || (shape.attachmentEvery > 0 && index % shape.attachmentEvery == 0)) {
      std::vector<BYTE> data(large ? 2 * 1024 * 1024 : 20 * 1024 + m_random() % (180 * 1024));
      for (auto& b : data) b = static_cast<BYTE>(m_random());
      ComPtr<IAttach> attach;
      ULONG number = 0;
      message->CreateAttach(nullptr, 0, &number, attach.Out());
      std::u16string name = u"figures.bin";
      SPropValue props[4]{};
      props[0].ulPropTag = PR_ATTACH_METHOD;
      props[0].Value.l = ATTACH_BY_VALUE;
      props[1].ulPropTag = PR_ATTACH_DATA_BIN;
      props[1].Value.bin = {static_cast<ULONG>(data.size()), data.data()};
      props[2].ulPropTag = PR_ATTACH_LONG_FILENAME_W;
      props[2].Value.lpszW = name.data();
      props[3].ulPropTag = PR_ATTACH_SIZE;
      props[3].Value.l = static_cast<LONG>(data.size());
      attach->SetProps(4, props, nullptr);
      attach->SaveChanges(0);
    }
    message->SaveChanges(0);
    LPSPropValue id = nullptr;
    if (SUCCEEDED(HrGetOneProp(message.get(), PR_ENTRYID, &id))) {
      auto decoded =
          StoreEntryId::Decode(std::span<const std::uint8_t>(id->Value.bin.lpb, id->Value.bin.cb));
      if (decoded) ids.push_back(decoded->object);
    }
    MAPIFreeBuffer(id);
  }
  return ids;
}

}  // namespace tamber::test

// Capture of messages shaped like real mail (2-40 KB text bodies, one in five with a 20-200 KB
// binary attachment) from a folder of the folder-based store into the batch, and its steps
// measured apart, so that the closing note can say where the time goes:
//   BM_Open          opening each message through the folder (the walk's share, for scale)
//   BM_Body          the body through the object model and HTML to text
//   BM_SaveToMSG     the message saved as a compound file in memory
//   BM_Capture/s/c   the whole capture (stamp, fields, body, attachments, save, pack),
//                    s = secured (AES-256), c = compressed; batches freed every 50
//   BM_DeflateLimit  zlib level 6 on the same compound-file bytes, one core: the limit
// TAMBER_BENCH_MESSAGES sets the folder size (default 500). Items per second are messages.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Platform/Com/Bstr.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Mapi/MapiAllocator.h"
#include "Platform/Mapi/MapiSession.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/StoreEntryId.h"
#include "Platform/Mapi/StoreFolder.h"
#include "Platform/Outlook/Application.h"
#include "Platform/Win32/GlobalMemory.h"
#include "TamberAddIn/Connect.h"

namespace {
namespace fs = std::filesystem;
using platform::ComPtr;
using namespace platform::mapi;

constexpr GUID kTamberSet = {
    0x6CE91986, 0xB3C4, 0x2E2C, {0xD5, 0x1E, 0x04, 0x4D, 0x4B, 0x0E, 0xF4, 0x86}};
constexpr const char16_t* kArchiveGUID = u"00112233445566778899AABBCCDDEEFF";

int MessageCount() {
  const char* text = std::getenv("TAMBER_BENCH_MESSAGES");
  const int count = text ? std::atoi(text) : 0;
  return count > 0 ? count : 500;
}

// Text of about `size` bytes from a vocabulary, as mail bodies are: compressible, not repetitive.
std::u16string Words(std::mt19937& random, size_t size) {
  static const char16_t* const kWords[] = {
      u"meeting", u"report", u"quarter", u"please", u"review", u"attached", u"thanks",
      u"project", u"budget", u"team",    u"update", u"client", u"schedule", u"deadline",
      u"the",     u"and",    u"for",     u"with",   u"from",   u"we",       u"will",
      u"next",    u"week",   u"figures", u"draft",  u"final",  u"numbers",  u"call"};
  std::u16string text;
  while (text.size() < size) {
    text += kWords[random() % std::size(kWords)];
    text += (random() % 12 == 0) ? u".\r\n" : u" ";
  }
  return text;
}

// One profile with a folder of generated messages, shared by every benchmark of the run.
struct Corpus {
  fs::path profile;
  ComPtr<platform::outlook::Application> application;
  ComPtr<platform::outlook::NameSpace> ns;
  std::shared_ptr<MailStore> store;
  GUID inbox{};
  ComPtr<IMAPIFolder> folder;
  std::vector<GUID> messages;
  ULONG guidTag = 0, infoTag = 0;

  Corpus() {
    profile = fs::temp_directory_path() / ("capture-bench-" + GuidFileStem(NewGuid()));
    CreateMailProfile(profile, u"Bench");
    platform::outlook::Application::Start(profile, application);
    ns = application->GetNamespace(u"MAPI");
    ComPtr<IMAPISession> session;
    ns->GetMAPIOBJECT()->QueryInterface(IID_IMAPISession, reinterpret_cast<void**>(session.Out()));
    store = static_cast<MapiSession*>(session.get())->DefaultStore();
    inbox = StoreEntryId::Decode(
                *ParseHexText(ns->GetDefaultFolder(platform::outlook::olFolderInbox)->GetEntryID()))
                ->object;
    folder = ComPtr<IMAPIFolder>(new StoreFolder(store, inbox, true));
    guidTag = NamedTag(u"TamberPropGuid");
    infoTag = NamedTag(u"TamberPropInfo");
    std::mt19937 random(42);
    const int count = MessageCount();
    for (int i = 0; i < count; ++i) Generate(random, i);
  }
  ~Corpus() {
    folder.Reset();
    ns.Reset();
    application.Reset();
    store.reset();
    std::error_code ec;
    fs::remove_all(profile, ec);
  }

  ULONG NamedTag(const char16_t* text) {
    std::u16string name = text;
    MAPINAMEID id{const_cast<GUID*>(&kTamberSet), MNID_STRING, {}};
    id.Kind.lpwstrName = name.data();
    LPMAPINAMEID ids[] = {&id};
    LPSPropTagArray tags = nullptr;
    folder->GetIDsFromNames(1, ids, MAPI_CREATE, &tags);
    const ULONG tag = CHANGE_PROP_TYPE(tags->aulPropTag[0], PT_UNICODE);
    MAPIFreeBuffer(tags);
    return tag;
  }

  void Generate(std::mt19937& random, int index) {
    ComPtr<IMessage> message;
    folder->CreateMessage(nullptr, 0, message.Out());
    std::u16string subject = u"Message " + Words(random, 30);
    std::u16string body = Words(random, 2048 + random() % (38 * 1024));
    std::u16string sender = u"Jane Doe", address = u"jane.doe@example.org", cls = u"IPM.Note";
    SPropValue values[6]{};
    values[0].ulPropTag = PR_SUBJECT_W;
    values[0].Value.lpszW = subject.data();
    values[1].ulPropTag = PR_BODY_W;
    values[1].Value.lpszW = body.data();
    values[2].ulPropTag = 0x0042001F;  // sent-representing name
    values[2].Value.lpszW = sender.data();
    values[3].ulPropTag = 0x0065001F;  // sent-representing address
    values[3].Value.lpszW = address.data();
    values[4].ulPropTag = PR_MESSAGE_CLASS_W;
    values[4].Value.lpszW = cls.data();
    values[5].ulPropTag = 0x00170003;  // importance
    values[5].Value.l = 1;
    message->SetProps(6, values, nullptr);
    if (index % 5 == 0) {
      std::vector<BYTE> data(20 * 1024 + random() % (180 * 1024));
      for (auto& b : data) b = static_cast<BYTE>(random());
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
    HrGetOneProp(message.get(), PR_ENTRYID, &id);
    messages.push_back(
        StoreEntryId::Decode(Bytes(id->Value.bin.lpb, id->Value.bin.lpb + id->Value.bin.cb))
            ->object);
    MAPIFreeBuffer(id);
  }

  ComPtr<IMessage> Open(const GUID& message) {
    Bytes id = store->EntryIdOf(EntryKind::Message, message);
    ComPtr<IUnknown> object;
    folder->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(id.data()),
                      nullptr, MAPI_BEST_ACCESS, nullptr, object.Out());
    return ComPtr<IMessage>(static_cast<IMessage*>(object.Detach()));
  }

  ComPtr<CConnect> MakeConnect(BOOL bSecure) {
    ComPtr<CConnect> connect(new CConnect());
    connect->m_pMapi = ns;
    connect->m_strCurrentStoreID = HexText(store->StoreEntryId()).c_str();
    connect->m_ulPropGuidTag = guidTag;
    connect->m_ulPropInfoTag = infoTag;
    connect->m_SecurityOptions.bSecure = bSecure;
    connect->m_SecurityOptions.strArchiveKey = bSecure ? u"0123456789ABCDEF0123456789ABCDE" : u"";
    return connect;
  }
};

Corpus& TheCorpus() {
  static Corpus corpus;
  return corpus;
}

void BM_Open(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  for (auto _ : state)
    for (const GUID& id : corpus.messages) benchmark::DoNotOptimize(corpus.Open(id).get());
  state.SetItemsProcessed(state.iterations() * corpus.messages.size());
}

void BM_Body(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  ComPtr<CConnect> connect = corpus.MakeConnect(FALSE);
  std::vector<std::pair<ComPtr<IMessage>, CString>> opened;
  for (const GUID& id : corpus.messages)
    opened.emplace_back(corpus.Open(id),
                        HexText(corpus.store->EntryIdOf(EntryKind::Message, id)).c_str());
  for (auto _ : state)
    for (auto& [message, entryId] : opened)
      benchmark::DoNotOptimize(connect->ReadMessageBody(message.get(), entryId));
  state.SetItemsProcessed(state.iterations() * corpus.messages.size());
}

// The body's three parts apart: the item looked up, its HTML read, the HTML made text.
void BM_BodyParts(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  ComPtr<CConnect> connect = corpus.MakeConnect(FALSE);
  std::vector<std::u16string> ids;
  for (const GUID& id : corpus.messages)
    ids.push_back(HexText(corpus.store->EntryIdOf(EntryKind::Message, id)));
  std::vector<ComPtr<platform::outlook::MailItem>> items;
  for (const auto& id : ids)
    items.push_back(platform::outlook::AsMailItem(corpus.ns->GetItemFromID(id).get()));
  std::vector<BSTR> htmls;
  for (auto& item : items) {
    BSTR b = nullptr;
    item->get_HTMLBody(&b);
    htmls.push_back(b);
  }
  for (auto _ : state) {
    for (size_t i = 0; i < ids.size(); ++i) {
      if (state.range(0) == 0) benchmark::DoNotOptimize(corpus.ns->GetItemFromID(ids[i]).get());
      if (state.range(0) == 1) {
        BSTR b = nullptr;
        items[i]->get_HTMLBody(&b);
        SysFreeString(b);
      }
      if (state.range(0) == 2) benchmark::DoNotOptimize(connect->ParseHTML(htmls[i]));
    }
  }
  for (BSTR b : htmls) SysFreeString(b);
  state.SetItemsProcessed(state.iterations() * corpus.messages.size());
}

void BM_SaveToMSG(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  ComPtr<CConnect> connect = corpus.MakeConnect(FALSE);
  std::vector<ComPtr<IMessage>> opened;
  for (const GUID& id : corpus.messages) opened.push_back(corpus.Open(id));
  size_t bytes = 0;
  for (auto _ : state) {
    for (auto& message : opened) {
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0);
      connect->SaveToMSG(message.get(), block);
      bytes += GlobalSize(block);
      GlobalFree(block);
    }
  }
  state.SetItemsProcessed(state.iterations() * corpus.messages.size());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_Capture(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  ComPtr<CConnect> connect = corpus.MakeConnect(state.range(0) != 0);
  // The compression option is on by default.
  std::vector<ComPtr<IMessage>> opened;
  for (const GUID& id : corpus.messages) opened.push_back(corpus.Open(id));
  size_t bytes = 0;
  for (auto _ : state) {
    for (auto& message : opened) {
      connect->CaptureAndStamp(message.get(), kArchiveGUID, u"Bench\\Inbox");
      if (connect->m_MailsVector.size() >= 50) {
        for (const MAIL_INFO& record : connect->m_MailsVector) bytes += record.DataSize;
        connect->FreeMailsVector();
      }
    }
    connect->FreeMailsVector();
  }
  state.SetItemsProcessed(state.iterations() * corpus.messages.size());
  state.counters["stored_bytes_per_message"] =
      static_cast<double>(bytes) / static_cast<double>(state.iterations() * opened.size());
}

void BM_DeflateLimit(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  ComPtr<CConnect> connect = corpus.MakeConnect(FALSE);
  std::vector<std::vector<BYTE>> files;
  for (const GUID& id : corpus.messages) {
    ComPtr<IMessage> message = corpus.Open(id);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0);
    connect->SaveToMSG(message.get(), block);
    const BYTE* data = static_cast<const BYTE*>(GlobalLock(block));
    files.emplace_back(data, data + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
  }
  std::vector<BYTE> out;
  size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& file : files) {
      uLongf length = compressBound(static_cast<uLong>(file.size()));
      out.resize(length);
      compress2(out.data(), &length, file.data(), static_cast<uLong>(file.size()), 6);
      bytes += file.size();
    }
  }
  state.SetItemsProcessed(state.iterations() * files.size());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Body)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BodyParts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToMSG)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Capture)->Arg(0)->Arg(1)->ArgName("secured")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflateLimit)->Unit(benchmark::kMillisecond);

}  // namespace

// Capture of messages shaped like real mail (the tests' MailGenerator: 2-40 KB text bodies, one
// in five with a 20-200 KB binary attachment) from a folder of the folder-based store into the
// batch, and its steps measured apart, so that the closing note can say where the time goes:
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
#include "tests/TamberAddIn/MailGenerator.h"

namespace {
namespace fs = std::filesystem;
using platform::ComPtr;
using namespace platform::mapi;

constexpr GUID kTamberSet = {
    0x6CE91986, 0xB3C4, 0x2E2C, {0xD5, 0x1E, 0x04, 0x4D, 0x4B, 0x0E, 0xF4, 0x86}};
constexpr const char16_t* kArchiveGUID = u"00112233445566778899AABBCCDDEEFF";

// Text that is not a number reads as 0 and, like a negative or missing value, falls back to 500.
int MessageCount() {
  const char* text = std::getenv("TAMBER_BENCH_MESSAGES");
  const int count = text ? std::atoi(text) : 0;
  return count > 0 ? count : 500;
}

// One profile with a folder of generated messages, shared by every benchmark of the run.
struct Corpus {
  fs::path profile;
  ComPtr<platform::outlook::Application> application;
  ComPtr<platform::outlook::NameSpace> ns;
  std::shared_ptr<MailStore> store;
  GUID inbox{};
  ComPtr<IMAPIFolder> folder;
  // The ids of the generated messages; each benchmark walks this list, so all of them work on the
  // same mail.
  std::vector<GUID> messages;
  // Property tags are looked up once here and copied into each CConnect by MakeConnect.
  ULONG guidTag = 0, infoTag = 0;

  // The order matters: the profile exists before mail is generated into it, the generator is gone
  // before the application starts on the profile, and the folder must be open before NamedTag can
  // ask it for tags.
  Corpus() {
    profile = fs::temp_directory_path() / ("capture-bench-" + GuidFileStem(NewGuid()));
    CreateMailProfile(profile, u"Bench");
    {
      tamber::test::MailGenerator generator(profile, 42);
      tamber::test::MailShape shape;
      shape.sentRepresenting = true;  // the sender that capture reads
      messages = generator.Generate(0, MessageCount(), shape);
    }
    platform::outlook::Application::Start(profile, application);
    ns = application->GetNamespace(u"MAPI");
    ComPtr<IMAPISession> session;
    ns->GetMAPIOBJECT()->QueryInterface(IID_IMAPISession, reinterpret_cast<void**>(session.Out()));
    // The cast reaches past the MAPI interface to the platform's own session class, because the
    // benchmarks need the store object itself.
    store = static_cast<MapiSession*>(session.get())->DefaultStore();
    // Goes from the inbox's hex text to the bytes of the entry id, and from there to the GUID that
    // names the folder in the store.
    inbox = StoreEntryId::Decode(
                *ParseHexText(ns->GetDefaultFolder(platform::outlook::olFolderInbox)->GetEntryID()))
                ->object;
    folder = ComPtr<IMAPIFolder>(new StoreFolder(store, inbox, true));
    guidTag = NamedTag(u"TamberPropGuid");
    infoTag = NamedTag(u"TamberPropInfo");
  }
  // Folder, namespace, application and store are let go before the profile's files are removed.
  // The error_code form keeps a failed removal from throwing out of the destructor.
  ~Corpus() {
    folder.Reset();
    ns.Reset();
    application.Reset();
    store.reset();
    std::error_code ec;
    fs::remove_all(profile, ec);
  }

  // Asks the folder for the tag of a named string property, creating the mapping when there is
  // none. MAPI hands back the id without a usable type, so PT_UNICODE is put in: 0x80010000
  // becomes 0x8001001F.
  ULONG NamedTag(const char16_t* text) {
    // A copy, because lpwstrName wants a pointer to writable characters.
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

  // Builds the entry id from the GUID and opens it through the folder. The cast needs no
  // QueryInterface as long as the GUID names a message; Detach passes the reference on to the
  // returned pointer.
  ComPtr<IMessage> Open(const GUID& message) {
    Bytes id = store->EntryIdOf(EntryKind::Message, message);
    ComPtr<IUnknown> object;
    folder->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(id.data()),
                      nullptr, MAPI_BEST_ACCESS, nullptr, object.Out());
    return ComPtr<IMessage>(static_cast<IMessage*>(object.Detach()));
  }

  // Sets by hand the namespace, store id, tags and security options that the measured methods work
  // with, so they can be called without a full archiving run.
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

// Built on the first call and kept until the program exits. Every benchmark calls it ahead of its
// timed loop, which keeps the generation of the mail out of the figures.
Corpus& TheCorpus() {
  static Corpus corpus;
  return corpus;
}

// One iteration opens the whole folder, so 3 iterations over 500 messages count as 1,500 items.
// Releasing each message is part of the time.
void BM_Open(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  for (auto _ : state)
    for (const GUID& id : corpus.messages) benchmark::DoNotOptimize(corpus.Open(id).get());
  state.SetItemsProcessed(state.iterations() * corpus.messages.size());
}

void BM_Body(benchmark::State& state) {
  Corpus& corpus = TheCorpus();
  ComPtr<CConnect> connect = corpus.MakeConnect(FALSE);
  // Messages are opened and their ids turned to text beforehand, leaving only the body work in the
  // timed loop.
  std::vector<std::pair<ComPtr<IMessage>, CString>> opened;
  for (const GUID& id : corpus.messages)
    opened.emplace_back(corpus.Open(id),
                        HexText(corpus.store->EntryIdOf(EntryKind::Message, id)).c_str());
  for (auto _ : state)
    for (auto& [message, entryId] : opened) {
      // A fresh record for each message, so no text is carried over from the one before.
      MAIL_INFO record;
      connect->ReadMessageBody(message.get(), entryId, record);
      CConnect::CompleteRecordText(record);
      benchmark::DoNotOptimize(record.IndexText);
    }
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
  // These strings belong to the benchmark. They serve as input for argument 2 and are freed after
  // the timed loop.
  std::vector<BSTR> htmls;
  for (auto& item : items) {
    BSTR b = nullptr;
    item->get_HTMLBody(&b);
    htmls.push_back(b);
  }
  for (auto _ : state) {
    for (size_t i = 0; i < ids.size(); ++i) {
      // The argument picks the one part that is timed: 0 the lookup, 1 the HTML read, 2 the
      // conversion. The inputs for all three are prepared in every case.
      if (state.range(0) == 0) benchmark::DoNotOptimize(corpus.ns->GetItemFromID(ids[i]).get());
      if (state.range(0) == 1) {
        BSTR b = nullptr;
        items[i]->get_HTMLBody(&b);
        // Freed inside the loop, so argument 1 includes the release of the string and memory does
        // not grow with the iterations.
        SysFreeString(b);
      }
      if (state.range(0) == 2) benchmark::DoNotOptimize(CConnect::ParseHTML(htmls[i]));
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
      // Starts with an empty block for each message; its size is read after the save and before
      // the block is freed.
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 0);
      connect->SaveToMSG(message.get(), block);
      // Summed over all iterations, as SetBytesProcessed expects the total and not the bytes of
      // one pass.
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
      // Keeps the captured mail in memory to about 50 records. The sizes are added up first,
      // because the records are gone after the call: 500 messages with one record each make ten
      // batches.
      if (connect->m_MailsVector.size() >= 50) {
        for (const MAIL_INFO& record : connect->m_MailsVector) bytes += record.DataSize;
        connect->FreeMailsVector();
      }
    }
    // Empties the vector at the end of a pass, so the next one begins without leftovers.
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
    // Copied out because the block is freed below. The pointer from GlobalLock holds only until
    // the unlock.
    files.emplace_back(data, data + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
  }
  std::vector<BYTE> out;
  size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& file : files) {
      // Set anew for every file: compress2 reads it as the room in the buffer and overwrites it
      // with the compressed length. compressBound gives the worst case, so the output fits.
      uLongf length = compressBound(static_cast<uLong>(file.size()));
      out.resize(length);
      compress2(out.data(), &length, file.data(), static_cast<uLong>(file.size()), 6);
      // Counts the bytes that go in, not those that come out, which makes the rate comparable with
      // BM_SaveToMSG.
      bytes += file.size();
    }
  }
  state.SetItemsProcessed(state.iterations() * files.size());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// Times are per pass over the whole folder: 250 ms with 500 messages means 0.5 ms a message.
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Body)->Unit(benchmark::kMillisecond);
// Registers three separate runs, one for each part that the loop can select.
BENCHMARK(BM_BodyParts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToMSG)->Unit(benchmark::kMillisecond);
// Two runs, shown as secured:0 and secured:1; the value goes to MakeConnect as its bSecure.
BENCHMARK(BM_Capture)->Arg(0)->Arg(1)->ArgName("secured")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflateLimit)->Unit(benchmark::kMillisecond);

}  // namespace

// The folder walk's main loop over the folder-based store: a folder of 20,000 messages (copies
// of one fixture message) read through a restricted contents table, each message opened, read
// and stamped with SaveChanges. The closing note gives messages per second.
// TAMBER_BENCH_MESSAGES sets a smaller folder for quick runs (default 20,000).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "Platform/Mapi/MapiSession.h"
#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/StoreFolder.h"

namespace {
namespace fs = std::filesystem;
using namespace platform;
using namespace platform::mapi;

constexpr int kDefaultMessages = 20000;

// Text that is missing, not a number, zero or negative falls back to kDefaultMessages; "500" gives
// 500.
int MessageCount() {
  const char* text = std::getenv("TAMBER_BENCH_MESSAGES");
  int count = text ? std::atoi(text) : 0;
  return count > 0 ? count : kDefaultMessages;
}
constexpr GUID kTamberSet = {
    0x6CE91986, 0xB3C4, 0x2E2C, {0xD5, 0x1E, 0x04, 0x4D, 0x4B, 0x0E, 0xF4, 0x86}};

void BM_RestrictedWalkAndStamp(benchmark::State& state) {
  fs::path profile = fs::temp_directory_path() / ("mailstore-bench-" + GuidFileStem(NewGuid()));
  CreateMailProfile(profile, u"Bench");
  IMAPISession* raw = nullptr;
  MapiSession::Logon(profile, &raw);
  ComPtr<MapiSession> session(static_cast<MapiSession*>(raw));
  auto store = session->DefaultStore();
  // The fixed index needs at least five child folders under the root and breaks if the name order
  // changes.
  GUID inbox = store->ChildFolders(store->RootFolder())[4];  // Inbox, in name order
  fs::path fixture = fs::path(TAMBER_SOURCE_DIR) / "tests/fixtures/msg/sent.msg";
  const int messages = MessageCount();
  // The import runs before the state loop, so filling the folder is not part of the measured time.
  for (int i = 0; i < messages; ++i) {
    GUID id;
    store->ImportMessageFile(fixture, inbox, id);
  }
  StoreFolder folder(store, inbox, true);
  std::u16string archive = u"0123456789ABCDEF0123456789ABCDEF", noteClass = u"IPM.Note";
  std::u16string stampName = u"TamberPropGuid";
  MAPINAMEID name{const_cast<GUID*>(&kTamberSet), MNID_STRING, {}};
  // The name only points into stampName, which must therefore outlive the GetIDsFromNames call.
  name.Kind.lpwstrName = stampName.data();
  LPMAPINAMEID names[] = {&name};
  LPSPropTagArray tags = nullptr;
  folder.GetIDsFromNames(1, names, MAPI_CREATE, &tags);
  // Keeps the identifier in the upper 16 bits and sets the type to Unicode string: identifier
  // 0x8001 becomes tag 0x8001001F.
  ULONG stampTag = CHANGE_PROP_TYPE(tags->aulPropTag[0], PT_UNICODE);
  MAPIFreeBuffer(tags);
  std::size_t walked = 0;
  for (auto _ : state) {
    // Each pass uses a new identifier so that every message passes the restriction again.
    archive = HexText(GuidToBytes(NewGuid()));
    SPropValue stamp{}, cls{};
    stamp.ulPropTag = stampTag;
    // Taken after archive gets its new value, as the assignment may move the buffer. The same
    // stamp serves as the restriction's operand and as the value written to each message.
    stamp.Value.lpszW = archive.data();
    cls.ulPropTag = PR_MESSAGE_CLASS_W;
    cls.Value.lpszW = noteClass.data();
    SRestriction parts[2]{};
    parts[0].rt = RES_PROPERTY;
    parts[0].res.resProperty = {RELOP_NE, stampTag, &stamp};
    parts[1].rt = RES_PROPERTY;
    parts[1].res.resProperty = {RELOP_EQ, PR_MESSAGE_CLASS_W, &cls};
    SRestriction both{};
    both.rt = RES_AND;
    // Both conditions must hold: the stamp differs from this pass's identifier and the class is
    // IPM.Note. The structures only point to each other, so they stay in scope until Restrict is
    // called.
    both.res.resAnd = {2, parts};
    ComPtr<IMAPITable> table;
    folder.GetContentsTable(0, table.Out());
    // The entry identifier is the sole column, which is why the loop reads lpProps[0].
    SPropTagArray columns{1, {PR_ENTRYID}};
    table->SetColumns(&columns, 0);
    table->Restrict(&both, 0);
    ULONG count = 0;
    table->GetRowCount(0, &count);
    LPSRowSet rows = nullptr;
    // Fetches the whole restricted list before the first message is stamped, so stamping, which
    // makes a message fail the restriction, cannot shift the walk.
    table->QueryRows(static_cast<LONG>(count), 0, &rows);
    for (ULONG i = 0; i < rows->cRows; ++i) {
      const SBinary& id = rows->aRow[i].lpProps[0].Value.bin;
      ComPtr<IUnknown> object;
      folder.OpenEntry(id.cb, reinterpret_cast<LPENTRYID>(id.lpb), nullptr, MAPI_BEST_ACCESS,
                       nullptr, object.Out());
      auto* message = static_cast<IMessage*>(object.get());
      LPSPropValue subject = nullptr;
      HrGetOneProp(message, PR_SUBJECT_W, &subject);
      MAPIFreeBuffer(subject);
      message->SetProps(1, &stamp, nullptr);
      message->SaveChanges(KEEP_OPEN_READWRITE);
      ++walked;
    }
    // Freed only after the loop, because id refers to memory inside the row set.
    FreeProws(rows);
  }
  state.counters["messages_per_second"] =
      benchmark::Counter(static_cast<double>(walked), benchmark::Counter::kIsRate);
  session.Reset();
  store.reset();
  std::error_code error;
  fs::remove_all(profile, error);
}
// One iteration keeps the library from calling the function again with larger counts, which would
// repeat the import. Real time also counts waiting for the disk.
BENCHMARK(BM_RestrictedWalkAndStamp)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

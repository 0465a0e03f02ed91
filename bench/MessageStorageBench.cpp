// Messages saved to memory and reopened per second: a corpus message is copied into a new message
// on a global memory block (as a capture saves it), committed, then opened again from the block
// and all its properties read. One benchmark per message size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "Platform/Mapi/MapiUtil.h"
#include "Platform/Mapi/MsgSession.h"
#include "Platform/Ole/StgApi.h"
#include "Platform/Win32/GlobalMemory.h"

namespace {

using platform::ComPtr;

ComPtr<IMessage> OnStorage(IStorage* storage) {
  ComPtr<IMessage> message;
  OpenIMsgOnIStg(nullptr, MAPIAllocateBuffer, MAPIAllocateMore, MAPIFreeBuffer,
                 MAPIGetDefaultMalloc(), nullptr, storage, nullptr, 0, 0, message.Out());
  return message;
}

void BM_SaveToMemoryAndReopen(benchmark::State& state, const char* file) {
  const std::u16string path =
      (std::filesystem::path(TAMBER_FIXTURES_DIR) / "msg" / file).u16string();
  ComPtr<IStorage> sourceStorage;
  if (FAILED(StgOpenStorage(path.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                            sourceStorage.Out()))) {
    state.SkipWithError("corpus file missing");
    return;
  }
  auto source = OnStorage(sourceStorage.get());
  std::int64_t bytes = 0;
  for (auto _ : state) {
    ComPtr<ILockBytes> lockBytes;
    CreateILockBytesOnHGlobal(nullptr, TRUE, lockBytes.Out());
    {
      ComPtr<IStorage> storage;
      StgCreateDocfileOnILockBytes(
          lockBytes.get(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, 0,
          storage.Out());
      auto target = OnStorage(storage.get());
      source->CopyTo(0, nullptr, nullptr, 0, nullptr, &IID_IMessage, target.get(), 0, nullptr);
      target->SaveChanges(0);
      storage->Commit(STGC_DEFAULT);
    }
    HGLOBAL block = nullptr;
    GetHGlobalFromILockBytes(lockBytes.get(), &block);
    bytes += static_cast<std::int64_t>(GlobalSize(block));
    ComPtr<IStorage> reopened;
    StgOpenStorageOnILockBytes(lockBytes.get(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr,
                               0, reopened.Out());
    auto message = OnStorage(reopened.get());
    ULONG count = 0;
    LPSPropValue values = nullptr;
    if (!message || FAILED(message->GetProps(nullptr, MAPI_UNICODE, &count, &values))) {
      state.SkipWithError("the saved message did not reopen");
      return;
    }
    benchmark::DoNotOptimize(values);
    MAPIFreeBuffer(values);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(bytes);
}

// A small note (14 KB), a note with attachments (35 KB), one with an embedded message (45 KB).
BENCHMARK_CAPTURE(BM_SaveToMemoryAndReopen, small_note, "test1.msg");
BENCHMARK_CAPTURE(BM_SaveToMemoryAndReopen, attachments, "attachAndInline.msg");
BENCHMARK_CAPTURE(BM_SaveToMemoryAndReopen, embedded_message, "msgInMsg.msg");

}  // namespace

#include "Platform/Mapi/MsgFileIo.h"

#include "Platform/Mapi/MsgFileFormat.h"
#include "Platform/Mapi/StoreEntryId.h"
#include "Platform/Ole/StgApi.h"
#include "Platform/Ole/Storage.h"
#include "Platform/Win32/TextConversion.h"

namespace platform::mapi {
namespace {
std::u16string PathText(const std::filesystem::path& path) { return Utf8ToUtf16(path.string()); }
}  // namespace

HRESULT ReadMessageFile(const std::filesystem::path& file, MessageData& data,
                        NamedPropertyMap& names) {
  ComPtr<IStorage> storage;
  std::u16string name = PathText(file);
  HRESULT hr = StgOpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                              storage.Out());
  if (FAILED(hr)) return hr;
  data = MessageData{};
  hr = ReadMessage(storage.get(), MessageLevel::TopLevel, data);
  if (SUCCEEDED(hr)) hr = names.Load(storage.get());
  return hr;
}

HRESULT WriteMessageFile(const std::filesystem::path& file, const MessageData& data,
                         const NamedPropertyMap& names) {
  // Built in memory and written once: one new file, one sync and one rename per save.
  ComPtr<IStorage> storage = ole::MakeMemoryStorage();
  if (!storage) return STG_E_INSUFFICIENTMEMORY;
  HRESULT hr = WriteClassStg(storage.get(), CLSID_MailMessage);
  if (SUCCEEDED(hr)) hr = WriteMessage(storage.get(), MessageLevel::TopLevel, data);
  if (SUCCEEDED(hr)) hr = names.Save(storage.get());
  if (SUCCEEDED(hr)) hr = ole::SaveStorageToFile(storage.get(), file);
  return hr;
}

}  // namespace platform::mapi

#include "Platform/Mapi/MsgFileIo.h"

#include <system_error>

#include "Platform/Mapi/MsgFileFormat.h"
#include "Platform/Mapi/StoreEntryId.h"
#include "Platform/Ole/StgApi.h"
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
  std::filesystem::path temporary = file.parent_path() / ("." + GuidFileStem(NewGuid()) + ".new");
  std::u16string name = PathText(temporary);
  HRESULT hr;
  {
    ComPtr<IStorage> storage;
    hr = StgCreateDocfile(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                          storage.Out());
    if (FAILED(hr)) return hr;
    hr = WriteClassStg(storage.get(), CLSID_MailMessage);
    if (SUCCEEDED(hr)) hr = WriteMessage(storage.get(), MessageLevel::TopLevel, data);
    if (SUCCEEDED(hr)) hr = names.Save(storage.get());
    if (SUCCEEDED(hr)) hr = storage->Commit(STGC_DEFAULT);
  }
  std::error_code error;
  if (SUCCEEDED(hr)) {
    std::filesystem::rename(temporary, file, error);
    if (error) hr = STG_E_WRITEFAULT;
  }
  if (FAILED(hr)) std::filesystem::remove(temporary, error);
  return hr;
}

}  // namespace platform::mapi

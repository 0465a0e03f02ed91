// Streams are read by their Stat size, which the storage layer has checked against the file.
#include "Platform/Mapi/StorageIo.h"

#include "Platform/Com/Malloc.h"
#include "Platform/Ole/MemoryStream.h"
#include "Platform/Ole/Storage.h"

namespace platform::mapi {

// Opens, sizes, then reads in a single call. `bytes` is untouched if the open or Stat fails, but a
// failed Read leaves it already resized, so callers must not use it after an error.
HRESULT ReadWholeStream(IStorage* storage, const std::u16string& name, Bytes& bytes) {
  ComPtr<IStream> stream;
  HRESULT hr =
      storage->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.Out());
  if (hr == STG_E_FILENOTFOUND) return MAPI_E_NOT_FOUND;
  if (FAILED(hr)) return hr;
  STATSTG stat{};
  hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  // Read takes a 32-bit count, so a larger size would be cut short by the cast below.
  if (stat.cbSize.QuadPart > 0xFFFFFFFFu) return MAPI_E_CORRUPT_DATA;
  try {
    bytes.resize(stat.cbSize.QuadPart);
  } catch (const std::bad_alloc&) {
    return MAPI_E_NOT_ENOUGH_MEMORY;
  }
  ULONG read = 0;
  hr = stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  if (FAILED(hr)) return hr;
  // Drops the zero-filled tail when the stream delivered fewer bytes than Stat announced.
  bytes.resize(read);
  return S_OK;
}

namespace {

// A new (or emptied) stream `name` of `storage`.
HRESULT CreateWholeStream(IStorage* storage, const std::u16string& name,
                          ComPtr<IStream>& stream) {
  return storage->CreateStream(name.c_str(),
                               STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                               stream.Out());
}

// Returns before Write for empty input, which leaves the newly created stream at length zero.
// Anything that does not fit the 32-bit count of Write is refused, and a short write counts as a
// full medium.
HRESULT WriteAllTo(IStream* stream, const Bytes& bytes) {
  if (bytes.empty()) return S_OK;
  if (bytes.size() > 0xFFFFFFFFu) return MAPI_E_NOT_ENOUGH_MEMORY;
  ULONG written = 0;
  HRESULT hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  if (SUCCEEDED(hr) && written != bytes.size()) hr = STG_E_MEDIUMFULL;
  return hr;
}

}  // namespace

HRESULT WriteWholeStream(IStorage* storage, const std::u16string& name, const Bytes& bytes) {
  ComPtr<IStream> stream;
  HRESULT hr = CreateWholeStream(storage, name, stream);
  return FAILED(hr) ? hr : WriteAllTo(stream.get(), bytes);
}

// Creates the stream first and only then looks at its type. `bytes` is moved from only when the
// stream is an ole::MemoryStream; on the other paths it keeps its content.
HRESULT WriteWholeStream(IStorage* storage, const std::u16string& name, Bytes&& bytes) {
  ComPtr<IStream> stream;
  HRESULT hr = CreateWholeStream(storage, name, stream);
  if (FAILED(hr)) return hr;
  auto* own = dynamic_cast<ole::MemoryStream*>(stream.get());
  // An oversized buffer is sent to WriteAllTo as well, because that is where the 32-bit limit
  // turns into an error. The stream has been created by then and stays empty.
  if (!own || bytes.size() > 0xFFFFFFFFu) return WriteAllTo(stream.get(), bytes);
  *own->bytes() = std::move(bytes);
  return S_OK;
}

HRESULT LendWholeStream(IStorage* storage, const std::u16string& name, const Bytes& bytes) {
  auto* own = dynamic_cast<ole::Storage*>(storage);
  // `bytes` is const here, so the fallback picks the copying overload and the caller's buffer is
  // left as it was.
  if (!own || bytes.size() > 0xFFFFFFFFu) return WriteWholeStream(storage, name, bytes);
  return own->LendStream(name.c_str(), bytes);
}

}  // namespace platform::mapi

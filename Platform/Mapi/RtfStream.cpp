// The wrapped stream is read from its start, whatever its position.
#include "Platform/Mapi/RtfStream.h"

#include "Platform/Mapi/CompressedRtf.h"
#include "Platform/Mapi/MapiDefs.h"
#include "Platform/Ole/MemoryStream.h"

using platform::ole::MemoryStream;
using platform::ole::StreamBytes;

HRESULT WrapCompressedRTFStream(LPSTREAM compressed, ULONG flags, LPSTREAM* uncompressed) {
  if (!compressed || !uncompressed) return MAPI_E_INVALID_PARAMETER;
  *uncompressed = nullptr;
  LARGE_INTEGER start{};
  // Rewinds first, so a stream that cannot seek fails here with *uncompressed already null.
  HRESULT hr = compressed->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  if (flags & MAPI_MODIFY) {
    auto stream =
        platform::MakeCom<MemoryStream>(std::make_shared<StreamBytes>(), std::u16string(), true);
    // The handler runs at a later Commit, after this call has returned, so it captures its own
    // pointer to the wrapped stream and the flag by value.
    auto target = platform::ComPtr<IStream>::Share(compressed);
    bool store = (flags & STORE_UNCOMPRESSED_RTF) != 0;
    stream->SetCommitHandler([target, store](const StreamBytes& rtf) -> HRESULT {
      auto packed = platform::mapi::CompressRtf(rtf, !store);
      LARGE_INTEGER zero{};
      ULARGE_INTEGER size{};
      size.QuadPart = packed.size();
      HRESULT hr = target->Seek(zero, STREAM_SEEK_SET, nullptr);
      // Sets the size before writing, so that a shorter result leaves no tail: 300 new bytes over
      // 500 old ones would otherwise keep the last 200.
      if (SUCCEEDED(hr)) hr = target->SetSize(size);
      ULONG written = 0;
      if (SUCCEEDED(hr))
        hr = target->Write(packed.data(), static_cast<ULONG>(packed.size()), &written);
      // A short write can still report success; making it an error keeps the truncated data from
      // being committed.
      if (SUCCEEDED(hr) && written != packed.size()) hr = STG_E_MEDIUMFULL;
      return SUCCEEDED(hr) ? target->Commit(STGC_DEFAULT) : hr;
    });
    *uncompressed = stream.Detach();
    return S_OK;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  ULONG read = 0;
  // Only a successful read of zero bytes ends the loop, so short reads are harmless. With full
  // reads, 150000 bytes arrive as 65536, 65536 and 18928.
  do {
    hr = compressed->Read(chunk, sizeof chunk, &read);
    if (FAILED(hr)) return hr;
    bytes.insert(bytes.end(), chunk, chunk + read);
  } while (read > 0);
  auto rtf = std::make_shared<StreamBytes>();
  hr = platform::mapi::DecompressRtf(bytes, *rtf);
  if (FAILED(hr)) return hr;
  *uncompressed = platform::MakeCom<MemoryStream>(rtf, std::u16string(), false).Detach();
  return S_OK;
}

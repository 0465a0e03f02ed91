// Small helpers shared by the structured-storage tests: writing and reading a whole stream.
#pragma once

#include <string>

#include "Platform/Com/Storage.h"
#include "Platform/Com/Unknown.h"

namespace tamber::test {

inline HRESULT WriteStream(IStorage* storage, const char16_t* name, const std::string& data) {
  platform::ComPtr<IStream> stream;
  HRESULT hr = storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                     0, stream.Out());
  if (FAILED(hr)) return hr;
  ULONG written = 0;
  return stream->Write(data.data(), static_cast<ULONG>(data.size()), &written);
}

// The stream's bytes, or "<missing>" when it cannot be opened.
inline std::string ReadStream(IStorage* storage, const char16_t* name) {
  platform::ComPtr<IStream> stream;
  if (FAILED(
          storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.Out()))) {
    return "<missing>";
  }
  std::string data;
  char buffer[4096];
  ULONG read = 0;
  while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0) {
    data.append(buffer, read);
  }
  return data;
}

}  // namespace tamber::test

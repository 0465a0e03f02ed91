// Stands in for COM's memory-backed IStream (as CreateStreamOnHGlobal gives one, and as a stream
// element of a storage is seen): a seek position over a byte vector that may be shared with a
// storage tree, so writes land in the tree at once. Region locking is not supported
// (STG_E_INVALIDFUNCTION); Revert does nothing, as for a direct-mode stream.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/Com/Stream.h"
#include "Platform/Ole/StorageTree.h"

namespace platform::ole {

class MemoryStream final : public ComObject<IStream> {
 public:
  // `name` is what Stat reports; `writable` false makes Write and SetSize fail with
  // STG_E_ACCESSDENIED.
  MemoryStream(std::shared_ptr<StreamBytes> bytes, std::u16string name, bool writable);

  HRESULT Read(void* buffer, ULONG size, ULONG* read) override;
  HRESULT Write(const void* buffer, ULONG size, ULONG* written) override;
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
  HRESULT SetSize(ULARGE_INTEGER newSize) override;
  HRESULT CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                 ULARGE_INTEGER* written) override;
  HRESULT Commit(DWORD flags) override;
  HRESULT Revert() override;
  HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override;
  HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override;
  HRESULT Stat(STATSTG* stat, DWORD flags) override;
  HRESULT Clone(IStream** clone) override;

  // Called by Commit with the stream's bytes (a stream over a copy of a value writes it back
  // this way); without one, Commit does nothing.
  void SetCommitHandler(std::function<HRESULT(const StreamBytes&)> handler) {
    m_onCommit = std::move(handler);
  }

  // The bytes the stream works on.
  const std::shared_ptr<StreamBytes>& bytes() const { return m_bytes; }

 protected:
  bool Implements(REFIID iid) const override;

 private:
  std::shared_ptr<StreamBytes> m_bytes;
  std::u16string m_name;
  bool m_writable;
  std::uint64_t m_position = 0;
  std::function<HRESULT(const StreamBytes&)> m_onCommit;
};

// A fresh writable stream over an empty vector.
ComPtr<MemoryStream> MakeMemoryStream();

// A name allocated with CoTaskMemAlloc, as STATSTG::pwcsName is; null when memory is short.
LPOLESTR CoTaskMemName(std::u16string_view name);

}  // namespace platform::ole

// A stream position may lie past the end; a write there fills the gap with zeros.
#include "Platform/Ole/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Platform/Com/Malloc.h"

namespace platform::ole {
namespace {

// Streams stay below what a 32-bit size field of a compound file can describe.
constexpr std::uint64_t kMaxStreamSize = std::numeric_limits<std::uint32_t>::max();

}  // namespace

MemoryStream::MemoryStream(std::shared_ptr<StreamBytes> bytes, std::u16string name, bool writable)
    : m_bytes(std::move(bytes)), m_name(std::move(name)), m_writable(writable) {}

bool MemoryStream::Implements(REFIID iid) const {
  return iid == IID_IStream || iid == IID_ISequentialStream;
}

HRESULT MemoryStream::Read(void* buffer, ULONG size, ULONG* read) {
  if (!buffer && size > 0) return STG_E_INVALIDPOINTER;
  // A position past the end counts as nothing available, which also keeps the unsigned subtraction
  // from wrapping. With 10 bytes and position 8, a read of 5 copies 2 and returns S_OK; callers
  // detect the end by the count, not the result.
  std::uint64_t available = m_position < m_bytes->size() ? m_bytes->size() - m_position : 0;
  auto count = static_cast<ULONG>(std::min<std::uint64_t>(size, available));
  if (count > 0) std::memcpy(buffer, m_bytes->data() + m_position, count);
  m_position += count;
  if (read) *read = count;
  return S_OK;
}

HRESULT MemoryStream::Write(const void* buffer, ULONG size, ULONG* written) {
  if (written) *written = 0;
  if (!m_writable) return STG_E_ACCESSDENIED;
  if (!buffer && size > 0) return STG_E_INVALIDPOINTER;
  if (m_position + size > kMaxStreamSize) return STG_E_MEDIUMFULL;
  std::uint64_t end = m_position + size;
  try {
    // Only growth resizes, so an overwrite in the middle keeps the tail. With 4 bytes and position
    // 10, a write of 5 resizes to 15, zeroes bytes 4 to 9 and copies into 10 to 14.
    if (end > m_bytes->size()) m_bytes->resize(end);
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  if (size > 0) std::memcpy(m_bytes->data() + m_position, buffer, size);
  m_position = end;
  if (written) *written = size;
  return S_OK;
}

HRESULT MemoryStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) {
  std::int64_t base;
  switch (origin) {
    case STREAM_SEEK_SET:
      base = 0;
      break;
    case STREAM_SEEK_CUR:
      base = static_cast<std::int64_t>(m_position);
      break;
    case STREAM_SEEK_END:
      base = static_cast<std::int64_t>(m_bytes->size());
      break;
    default:
      return STG_E_INVALIDFUNCTION;
  }
  // The target is tested before m_position is assigned, so a refused seek does not move the
  // stream. From base 100 a move of -101 fails, while -100 lands on 0. Landing past the end of the
  // data is allowed up to kMaxStreamSize.
  if ((move.QuadPart < 0 && base + move.QuadPart < 0) ||
      (move.QuadPart > 0 && static_cast<std::uint64_t>(base + move.QuadPart) > kMaxStreamSize)) {
    return STG_E_INVALIDFUNCTION;
  }
  m_position = static_cast<std::uint64_t>(base + move.QuadPart);
  if (newPosition) newPosition->QuadPart = m_position;
  return S_OK;
}

HRESULT MemoryStream::SetSize(ULARGE_INTEGER newSize) {
  if (!m_writable) return STG_E_ACCESSDENIED;
  if (newSize.QuadPart > kMaxStreamSize) return STG_E_MEDIUMFULL;
  try {
    // The position stays where it was even when shrinking puts it past the end; Read then returns
    // no bytes.
    m_bytes->resize(newSize.QuadPart);
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  return S_OK;
}

HRESULT MemoryStream::CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                             ULARGE_INTEGER* written) {
  if (!target) return STG_E_INVALIDPOINTER;
  std::uint64_t available = m_position < m_bytes->size() ? m_bytes->size() - m_position : 0;
  std::uint64_t count = std::min<std::uint64_t>(size.QuadPart, available);
  std::uint64_t done = 0;
  while (done < count) {
    // Pieces of at most 1 MiB keep each request within a ULONG: 2.5 MiB goes out as 1, 1 and 0.5
    // MiB.
    auto chunk = static_cast<ULONG>(std::min<std::uint64_t>(count - done, 1u << 20));
    ULONG wrote = 0;
    HRESULT hr = target->Write(m_bytes->data() + m_position + done, chunk, &wrote);
    // Counted before the result is checked, so the position also advances over bytes a failing
    // Write reports as taken.
    done += wrote;
    if (FAILED(hr)) {
      m_position += done;
      return hr;
    }
    // A short write without an error ends the copy with S_OK; the caller learns of it from the
    // counts.
    if (wrote < chunk) break;
  }
  m_position += done;
  if (read) read->QuadPart = done;
  if (written) written->QuadPart = done;
  return S_OK;
}

// Writes are already in the shared bytes, so without a handler there is nothing left to do. A
// handler's result goes back to the caller unchanged.
HRESULT MemoryStream::Commit(DWORD) { return m_onCommit ? m_onCommit(*m_bytes) : S_OK; }
HRESULT MemoryStream::Revert() { return S_OK; }
HRESULT MemoryStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
  return STG_E_INVALIDFUNCTION;
}
HRESULT MemoryStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
  return STG_E_INVALIDFUNCTION;
}

HRESULT MemoryStream::Stat(STATSTG* stat, DWORD flags) {
  if (!stat) return STG_E_INVALIDPOINTER;
  *stat = STATSTG{};
  stat->type = STGTY_STREAM;
  stat->cbSize.QuadPart = m_bytes->size();
  stat->grfMode = m_writable ? STGM_READWRITE : STGM_READ;
  if (!(flags & STATFLAG_NONAME)) {
    stat->pwcsName = CoTaskMemName(m_name);
    if (!stat->pwcsName) return STG_E_INSUFFICIENTMEMORY;
  }
  return S_OK;
}

HRESULT MemoryStream::Clone(IStream** clone) {
  if (!clone) return STG_E_INVALIDPOINTER;
  // The clone shares the byte vector but moves its own position from here on; the commit handler
  // is not carried over.
  auto copy = MakeCom<MemoryStream>(m_bytes, m_name, m_writable);
  copy->m_position = m_position;
  *clone = copy.Detach();
  return S_OK;
}

ComPtr<MemoryStream> MakeMemoryStream() {
  return MakeCom<MemoryStream>(std::make_shared<StreamBytes>(), std::u16string(), true);
}

LPOLESTR CoTaskMemName(std::u16string_view name) {
  // One extra unit holds the terminator, so a name of 3 units allocates 4.
  auto* text = static_cast<LPOLESTR>(CoTaskMemAlloc((name.size() + 1) * sizeof(OLECHAR)));
  if (!text) return nullptr;
  std::copy(name.begin(), name.end(), text);
  text[name.size()] = u'\0';
  return text;
}

}  // namespace platform::ole

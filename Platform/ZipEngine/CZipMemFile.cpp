/*
 * Keeps a byte buffer with a position, a data length and a capacity, either owned through malloc
 * or borrowed from a caller. Write and SetLength go through EnsureCapacity before touching bytes
 * past the data, and that is where a borrowed buffer may be exchanged for an owned one.
 * m_bAutoDelete records the ownership and decides whether Close frees the buffer, so it must
 * change together with m_lpBuf.
 */
#include "Platform/ZipEngine/CZipMemFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Platform/ZipEngine/CZipException.h"

CZipMemFile::CZipMemFile(long nGrowBy)
    : m_nGrowBy(nGrowBy > 0 ? static_cast<size_t>(nGrowBy) : 1024),
      m_nPos(0),
      m_nBufSize(0),
      m_nDataSize(0),
      m_lpBuf(nullptr),
      m_bAutoDelete(true) {}

CZipMemFile::CZipMemFile(BYTE* lpBuf, UINT nBufSize, long nGrowBy)
    : m_nGrowBy(0),
      m_nPos(0),
      m_nBufSize(0),
      m_nDataSize(0),
      m_lpBuf(nullptr),
      m_bAutoDelete(true) {
  // Attach begins with Close, which frees m_lpBuf, so the null set above must be in place first.
  Attach(lpBuf, nBufSize, nGrowBy);
}

CZipMemFile::~CZipMemFile() { Close(); }

void CZipMemFile::Attach(BYTE* lpBuf, UINT nBufSize, long nGrowBy) {
  Close();
  m_lpBuf = lpBuf;
  m_nBufSize = m_nDataSize = lpBuf ? nBufSize : 0;
  m_nGrowBy = nGrowBy > 0 ? static_cast<size_t>(nGrowBy) : 0;
  // Must follow Close, which sets the flag back to true; otherwise the caller's bytes would be
  // freed.
  m_bAutoDelete = false;
}

BYTE* CZipMemFile::Detach() {
  BYTE* buffer = m_lpBuf;
  m_lpBuf = nullptr;
  m_nBufSize = m_nDataSize = m_nPos = 0;
  m_bAutoDelete = true;
  // A step of 0 forbids growth, so without this the emptied file could not be written again.
  if (m_nGrowBy == 0) m_nGrowBy = 1024;
  return buffer;
}

void CZipMemFile::Close() {
  if (m_bAutoDelete) std::free(m_lpBuf);
  m_lpBuf = nullptr;
  m_nBufSize = m_nDataSize = m_nPos = 0;
  m_bAutoDelete = true;
}

void CZipMemFile::EnsureCapacity(size_t nNeeded) {
  if (nNeeded <= m_nBufSize) return;
  if (m_nGrowBy == 0)
    throw CZipException(CZipException::genericError, nullptr,
                        "memory file over a fixed buffer cannot grow");
  // Grow geometrically past the step so that many small writes stay linear in total.
  size_t size = std::max(nNeeded, m_nBufSize + m_nBufSize / 2);
  // Rounds up to a whole step: with 1024 bytes held, step 1024 and 1025 needed, 1536 becomes 2048.
  size = (size + m_nGrowBy - 1) / m_nGrowBy * m_nGrowBy;
  BYTE* buffer;
  if (m_bAutoDelete) {
    buffer = static_cast<BYTE*>(std::realloc(m_lpBuf, size));
  } else {
    // A caller's buffer is never reallocated: the data moves into one of our own.
    buffer = static_cast<BYTE*>(std::malloc(size));
    if (buffer && m_nDataSize) std::memcpy(buffer, m_lpBuf, m_nDataSize);
  }
  if (!buffer) throw CZipException(CZipException::genericError, nullptr, "out of memory");
  // Set only after the null check: a failed realloc leaves the old block valid and still owned
  // here.
  m_lpBuf = buffer;
  m_nBufSize = size;
  m_bAutoDelete = true;
}

UINT CZipMemFile::Read(void* lpBuf, UINT nCount) {
  if (m_nPos >= m_nDataSize || nCount == 0) return 0;
  const size_t count = std::min<size_t>(nCount, m_nDataSize - m_nPos);
  std::memcpy(lpBuf, m_lpBuf + m_nPos, count);
  m_nPos += count;
  return static_cast<UINT>(count);
}

void CZipMemFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  const size_t end = m_nPos + nCount;
  EnsureCapacity(end);
  // A position past the data (after a Seek) leaves a gap of zero bytes, as files do.
  if (m_nPos > m_nDataSize) std::memset(m_lpBuf + m_nDataSize, 0, m_nPos - m_nDataSize);
  std::memcpy(m_lpBuf + m_nPos, lpBuf, nCount);
  m_nPos = end;
  m_nDataSize = std::max(m_nDataSize, end);
}

ZIP_FILE_USIZE CZipMemFile::Seek(ZIP_FILE_SIZE lOff, int nFrom) {
  ZIP_FILE_SIZE base = 0;
  if (nFrom == current)
    base = static_cast<ZIP_FILE_SIZE>(m_nPos);
  else if (nFrom == end)
    base = static_cast<ZIP_FILE_SIZE>(m_nDataSize);
  const ZIP_FILE_SIZE target = base + lOff;
  if (target < 0)
    throw CZipException(CZipException::genericError, nullptr, "seek before the start");
  // No memory is allocated here; from a position past the data, Read returns 0.
  m_nPos = static_cast<size_t>(target);
  return m_nPos;
}

void CZipMemFile::SetLength(ZIP_FILE_USIZE nNewLen) {
  if (nNewLen > std::numeric_limits<size_t>::max() / 2)
    throw CZipException(CZipException::genericError, nullptr, "length too large");
  const size_t length = static_cast<size_t>(nNewLen);
  if (length > m_nDataSize) {
    EnsureCapacity(length);
    // Spare capacity may still hold bytes from before a shortening, so they are cleared here.
    std::memset(m_lpBuf + m_nDataSize, 0, length - m_nDataSize);
  }
  m_nDataSize = length;
}

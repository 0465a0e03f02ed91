// Stands in for the maker's ZIP engine memory file CZipMemFile: a growable byte buffer with a
// position that an archive is opened on, added from or extracted into. Buffers it allocates come
// from malloc/realloc, so a caller that detaches one releases it with free, as the system does.
// Over a caller's buffer with growth step 0 the bytes are neither copied nor owned; writing past
// that buffer's end throws instead of reallocating memory the file does not own. Not thread-safe.
#pragma once

#include "Platform/Win32/WinTypes.h"
#include "Platform/ZipEngine/CZipAbstractFile.h"

class CZipMemFile : public CZipAbstractFile {
 public:
  // An empty file owning its buffer, growing in steps of nGrowBy bytes (at least 1).
  explicit CZipMemFile(long nGrowBy = 1024);
  // A file over the caller's nBufSize bytes, all of them data. With nGrowBy 0 it never grows
  // and never owns lpBuf; with nGrowBy > 0 a write past the end moves the data into a buffer of
  // its own.
  CZipMemFile(BYTE* lpBuf, UINT nBufSize, long nGrowBy = 0);
  ~CZipMemFile() override;  // frees the buffer when it owns it
  CZipMemFile(const CZipMemFile&) = delete;
  CZipMemFile& operator=(const CZipMemFile&) = delete;

  // Releases the current buffer (when owned) and takes lpBuf as above.
  void Attach(BYTE* lpBuf, UINT nBufSize, long nGrowBy = 0);
  // Hands the buffer to the caller (who frees it with free when it was ours) and empties the file.
  BYTE* Detach();

  UINT Read(void* lpBuf, UINT nCount) override;
  void Write(const void* lpBuf, UINT nCount) override;
  ZIP_FILE_USIZE Seek(ZIP_FILE_SIZE lOff, int nFrom) override;
  ZIP_FILE_USIZE GetLength() const override { return m_nDataSize; }
  // Shortens or zero-extends the data; the position stays where it was.
  void SetLength(ZIP_FILE_USIZE nNewLen) override;
  ZIP_FILE_USIZE GetPosition() const override { return m_nPos; }
  // Empties the file, releasing an owned buffer.
  void Close() override;
  bool IsClosed() const override { return m_lpBuf == nullptr; }

  // The data bytes, for the archive to read in place; valid until the next change.
  const BYTE* GetData() const { return m_lpBuf; }

 protected:
  void EnsureCapacity(size_t nNeeded);

  // Field order as the system knows it.
  size_t m_nGrowBy;
  size_t m_nPos;
  size_t m_nBufSize;
  size_t m_nDataSize;
  BYTE* m_lpBuf;
  bool m_bAutoDelete;
};

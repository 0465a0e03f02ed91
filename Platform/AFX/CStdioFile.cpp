// Line reading over a read-ahead buffer; line writing in the file's mode.
#include "Platform/AFX/CStdioFile.h"

#include <unistd.h>

#include <cstring>

#include "Platform/Win32/TextConversion.h"

CStdioFile::CStdioFile(LPCWSTR fileName, UINT openFlags) {
  CFileException error;
  if (!Open(fileName, openFlags, &error)) {
    CFileException::ThrowOsError(error.m_lOsError, fileName);
  }
}

BOOL CStdioFile::Open(LPCWSTR fileName, UINT openFlags, CFileException* error) {
  // Bytes left over from an earlier file must not be read as part of the new one.
  DropReadAhead();
  return CFile::Open(fileName, openFlags, error);
}

void CStdioFile::Close() {
  // This comes before CFile::Close because it may still seek on the open descriptor.
  DropReadAhead();
  CFile::Close();
}

void CStdioFile::Abort() {
  // Unlike Close, this drops the buffer without a seek. Both fields are reset together, as
  // m_readPos must never pass the buffer's size.
  m_readAhead.clear();
  m_readPos = 0;
  CFile::Abort();
}

// Refills only when all buffered bytes are used up, so unread bytes are never overwritten; false
// means that nothing more came.
bool CStdioFile::FillBuffer() {
  if (m_readPos < m_readAhead.size()) return true;
  m_readAhead.resize(8192);
  m_readPos = 0;
  UINT got = CFile::Read(m_readAhead.data(), static_cast<UINT>(m_readAhead.size()));
  m_readAhead.resize(got);
  return got > 0;
}

// The descriptor stands after the whole buffer, ahead of the caller. With 8192 bytes read and 100
// used, it goes back 8092, so the next write or seek starts where the caller believes it is.
void CStdioFile::DropReadAhead() {
  std::size_t unread = m_readAhead.size() - m_readPos;
  m_readAhead.clear();
  m_readPos = 0;
  if (unread > 0 && m_fd >= 0) ::lseek(m_fd, -static_cast<off_t>(unread), SEEK_CUR);
}

// The bytes should be those just read: DropReadAhead and GetPosition take the length of the unread
// part as a distance in the file.
void CStdioFile::Unread(const std::string& bytes) {
  m_readAhead = bytes + m_readAhead.substr(m_readPos);
  m_readPos = 0;
}

UINT CStdioFile::Read(void* buffer, UINT count) {
  UINT done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < count && FillBuffer()) {
    std::size_t take = std::min<std::size_t>(count - done, m_readAhead.size() - m_readPos);
    std::memcpy(out + done, m_readAhead.data() + m_readPos, take);
    m_readPos += take;
    done += static_cast<UINT>(take);
  }
  return done;
}

void CStdioFile::Write(const void* buffer, UINT count) {
  DropReadAhead();
  CFile::Write(buffer, count);
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from) {
  DropReadAhead();
  return CFile::Seek(offset, from);
}

ULONGLONG CStdioFile::GetPosition() const {
  ULONGLONG position = CFile::GetPosition();
  return position - (m_readAhead.size() - m_readPos);
}

bool CStdioFile::ReadLineBytes(std::string& bytes, std::size_t maxBytes) {
  bytes.clear();
  // A line may span several refills, so pieces are added until '\n', the limit or the end of the
  // file. A result without '\n' is thus possible.
  while (bytes.size() < maxBytes && FillBuffer()) {
    const char* start = m_readAhead.data() + m_readPos;
    std::size_t available = std::min(m_readAhead.size() - m_readPos, maxBytes - bytes.size());
    const void* newline = std::memchr(start, '\n', available);
    std::size_t take = newline
                           ? static_cast<std::size_t>(static_cast<const char*>(newline) - start) + 1
                           : available;
    bytes.append(start, take);
    m_readPos += take;
    if (newline) break;
  }
  return !bytes.empty();
}

BOOL CStdioFile::ReadString(CString& line) {
  if (IsBinary()) {
    std::u16string units;
    char16_t unit = 0;
    // Tells an empty line, which answers TRUE with an empty text, from the end of the file.
    bool any = false;
    while (Read(&unit, sizeof unit) == sizeof unit) {
      any = true;
      if (unit == u'\n') break;
      units += unit;
    }
    line = CString(units);
    return any ? TRUE : FALSE;
  }
  std::string bytes;
  if (!ReadLineBytes(bytes, static_cast<std::size_t>(-1))) {
    line.Empty();
    return FALSE;
  }
  // The '\n' goes first, as only then can a '\r' before it be the last byte: "ab\r\n" becomes
  // "ab".
  if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  line = CString(platform::Utf8ToUtf16(bytes));
  return TRUE;
}

void CStdioFile::WriteString(LPCWSTR text) {
  if (text == nullptr) return;
  std::u16string_view view(text);
  if (IsBinary()) {
    std::string bytes;
    for (char16_t unit : view) {
      // Low byte first, as UTF-16LE wants: 0x20AC is written as AC 20.
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    Write(bytes.data(), static_cast<UINT>(bytes.size()));
    return;
  }
  std::string utf8 = platform::Utf16ToUtf8(view);
  std::string out;
  for (char c : utf8) {
    // Each '\n' gets its own '\r', so callers pass "\n" alone; "\r\n" would come out as "\r\r\n".
    if (c == '\n') out += '\r';
    out += c;
  }
  Write(out.data(), static_cast<UINT>(out.size()));
}

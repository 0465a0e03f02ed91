// Unicode and 8-bit text files.
#include "Global_DLL/BWGlobalMFC/CStdioFileEx.h"

#include <cstring>

#include "Global_DLL/BWGlobalMFC/BWFolderFiles.h"
#include "Global_DLL/BWGlobalMFC/BWGlobalMFCApp.h"
#include "Global_DLL/BWGlobalMFC/BWPathText.h"
#include "Global_DLL/BWGlobalMFC/CodePageText.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/LocaleInfo.h"

// Reads and writes text files line by line, converting between UTF-16 and a code page. Open runs
// ProcessFlags first, which looks for the byte-order mark and sets m_bUnicodeFile and
// m_nOpenFlags; ReadString chooses its way by the first, WriteString by the second. 8-bit text is
// converted with m_nCodePage, so SetCodePage belongs before the first read or write.
// BWWriteStringFile wraps these steps to write a whole text at once. The flag defined here is this
// class's own, and Open masks it out before the base class sees the flags.
const UINT CStdioFileEx::modeWriteUnicode = 0x20000;

namespace {
constexpr std::size_t kLinePiece = 4095;
}  // namespace

CStdioFileEx::CStdioFileEx(LPCWSTR path, UINT flags) {
  CFileException error;
  if (!Open(path, flags, &error)) CFileException::ThrowOsError(error.m_lOsError, path);
}

BOOL CStdioFileEx::Open(LPCWSTR path, UINT flags, CFileException* error) {
  ProcessFlags(CString(path), flags);
  return CStdioFile::Open(path, flags & ~modeWriteUnicode, error);
}

UINT CStdioFileEx::ProcessFlags(const CString& path, UINT& flags) {
  m_bUnicodeFile = false;
  // The mark is looked for only in a text-mode open with neither modeCreate nor modeWrite.
  if ((flags & typeText) != 0 && (flags & (modeCreate | modeWrite)) == 0 && IsFileUnicode(path)) {
    m_bUnicodeFile = true;
    flags = (flags & ~typeText) | typeBinary;
  }
  // Keeps modeWriteUnicode, which WriteString tests later, after Open has hidden it from the base
  // class.
  m_nOpenFlags = flags;
  return flags;
}

BOOL CStdioFileEx::IsFileUnicode(const CString& path) {
  CFile file;
  // A file that cannot be opened counts as not Unicode; the real open that follows reports the
  // error.
  if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) return FALSE;
  unsigned char mark[2] = {};
  try {
    if (file.Read(mark, 2) != 2) return FALSE;
  } catch (CFileException* e) {
    e->Delete();
    return FALSE;
  }
  return mark[0] == 0xFF && mark[1] == 0xFE;
}

ULONGLONG CStdioFileEx::GetCharCount() {
  if (!IsOpen()) return 0;
  ULONGLONG bytes = GetLength();
  // A UTF-16 file of 10 bytes has (10 - 2) / 2 = 4 units. The test for 2 keeps the unsigned
  // subtraction from wrapping on a shorter file.
  return m_bUnicodeFile ? (bytes >= 2 ? (bytes - 2) / 2 : 0) : bytes;
}

UINT CStdioFileEx::GetCurrentLocaleCodePage() {
  char16_t text[16] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, text, 16) == 0) return 0;
  int value = 0;
  for (const char16_t* p = text; *p >= u'0' && *p <= u'9'; ++p) value = value * 10 + (*p - u'0');
  return static_cast<UINT>(value);
}

int CStdioFileEx::GetUnicodeStringFromMultiByteString(const char* in, char16_t* out, int outChars,
                                                      int codePage) {
  if (in == nullptr || out == nullptr || outChars <= 0) return 0;
  std::memset(out, 0, static_cast<std::size_t>(outChars) * sizeof(char16_t));
  auto text = BWGlobalMFC::DecodeCodePage(in, static_cast<UINT>(codePage));
  // One place must stay free for the terminator, which comes from the zero fill: outChars of 6
  // takes "Hello", 5 does not.
  if (!text || text->size() >= static_cast<std::size_t>(outChars)) return 0;
  std::copy(text->begin(), text->end(), out);
  return static_cast<int>(text->size());
}

int CStdioFileEx::GetMultiByteStringFromUnicodeString(const char16_t* in, char* out, int outBytes,
                                                      int codePage) {
  if (in == nullptr || out == nullptr || outBytes <= 0) return 0;
  std::memset(out, 0, static_cast<std::size_t>(outBytes));
  auto bytes = BWGlobalMFC::EncodeCodePage(in, static_cast<UINT>(codePage));
  if (!bytes || bytes->size() >= static_cast<std::size_t>(outBytes)) return 0;
  std::memcpy(out, bytes->data(), bytes->size());
  return static_cast<int>(bytes->size());
}

int CStdioFileEx::GetRequiredMultiByteLengthForUnicodeString(const char16_t* in, int codePage) {
  if (in == nullptr) return 0;
  auto bytes = BWGlobalMFC::EncodeCodePage(in, static_cast<UINT>(codePage));
  // A buffer of this size just passes the size test in GetMultiByteStringFromUnicodeString. An
  // empty text gives 1, so 0 tells a failure.
  return bytes ? static_cast<int>(bytes->size()) + 1 : 0;
}

BOOL CStdioFileEx::ReadString(CString& line) {
  // The mark is not text, so it is skipped once, before the first line.
  if (m_bUnicodeFile && GetPosition() == 0) {
    unsigned char mark[2];
    Read(mark, 2);
  }
  BOOL read = FALSE;
  if (m_bUnicodeFile) {
    read = CStdioFile::ReadString(line);
  } else {
    std::string bytes;
    if (ReadLineBytes(bytes, kLinePiece)) {
      read = TRUE;
      std::size_t tail = 0;
      auto text = BWGlobalMFC::DecodeCodePage(bytes, m_nCodePage, &tail);
      // A tail that is the whole piece is not put back: the next read would get the same bytes
      // again and never move on.
      if (tail > 0 && tail < bytes.size()) {
        // The piece ended inside a character: it starts the next piece instead.
        Unread(bytes.substr(bytes.size() - tail));
      }
      if (text && !text->empty()) line = CString(*text);
    }
  }
  if (!read) return FALSE;
  // CR LF is tested first, since removing one character would leave the CR. A piece cut from a
  // long line has no line end and comes back as a line of its own.
  if (line.Right(2) == u"\r\n") {
    line = line.Left(line.GetLength() - 2);
  } else if (line.Right(1) == u"\r" || line.Right(1) == u"\n") {
    line = line.Left(line.GetLength() - 1);
  }
  return TRUE;
}

void CStdioFileEx::WriteString(LPCWSTR text) {
  if (text == nullptr) return;
  std::u16string lines;
  for (const char16_t* p = text; *p != 0; ++p) {
    if (*p == u'\n') lines += u'\r';
    lines += *p;
  }
  if ((m_nOpenFlags & modeWriteUnicode) != 0) {
    std::string bytes;
    // Only at position 0, so later calls do not put a mark into the middle of the text.
    if (!IsOpen() || GetPosition() == 0) bytes = "\xFF\xFE";
    for (char16_t unit : lines) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    Write(bytes.data(), static_cast<UINT>(bytes.size()));
    return;
  }
  auto bytes = BWGlobalMFC::EncodeCodePage(lines, m_nCodePage);
  if (!bytes) CFileException::ThrowOsError(87, m_strFileName);  // unknown code page
  Write(bytes->data(), static_cast<UINT>(bytes->size()));
}

namespace BWGlobalMFC {

int BWWriteStringFile(const CString& path, const CString& text) {
  AFX_MANAGE_STATE(BWGlobalMFCModuleState());
  CString folder = ParentFolder(path);
  // Comes before the open, because modeCreate makes a file but not its folder.
  if (!folder.IsEmpty()) BWCreateFolder(folder);
  CStdioFileEx file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeText |
                           CStdioFileEx::modeWriteUnicode)) {
    return 0;
  }
  try {
    file.WriteString(text);
    // Closed inside the try, because closing can throw too and the result must tell it.
    file.Close();
  } catch (CFileException* e) {
    e->Delete();
    return 0;
  }
  return 1;
}

}  // namespace BWGlobalMFC

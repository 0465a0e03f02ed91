// A line-oriented text file that reads UTF-16LE files with a byte-order mark and 8-bit files in a
// chosen code page, and writes either UTF-16LE with a byte-order mark (modeWriteUnicode) or 8-bit
// text. In UTF-16 output each "\n" the caller writes becomes CR LF in UTF-16LE, so the file stays
// valid UTF-16LE. Long 8-bit lines are read in pieces of at most 4095 bytes, split between
// characters, never inside one.
#pragma once

#include "Platform/AFX/CStdioFile.h"

class CStdioFileEx : public CStdioFile {
 public:
  static const UINT modeWriteUnicode;  // 0x20000: WriteString writes UTF-16LE

  CStdioFileEx() = default;
  // Opens or throws a CFileException*.
  CStdioFileEx(LPCWSTR path, UINT flags);
  ~CStdioFileEx() override = default;

  BOOL Open(LPCWSTR path, UINT flags, CFileException* error = nullptr) override;
  BOOL ReadString(CString& line) override;
  void WriteString(LPCWSTR text) override;

  // Turns a text-mode read of a UTF-16 file into a binary one; stores and returns the flags.
  UINT ProcessFlags(const CString& path, UINT& flags);
  // TRUE when the file begins with FF FE.
  static BOOL IsFileUnicode(const CString& path);
  BOOL IsFileUnicodeText() const { return m_bUnicodeFile ? TRUE : FALSE; }
  // Characters of the open file: (bytes - 2) / 2 for UTF-16, bytes for 8-bit; 0 when closed.
  ULONGLONG GetCharCount();
  void SetCodePage(UINT codePage) { m_nCodePage = codePage; }
  // The user's ANSI code page (65001 here), 0 when unavailable.
  static UINT GetCurrentLocaleCodePage();
  // Characters written without the terminator (|out| zero-filled first); 0 on failure or when
  // they do not fit.
  static int GetUnicodeStringFromMultiByteString(const char* in, char16_t* out, int outChars,
                                                 int codePage);
  // Bytes written without the terminator (|out| zero-filled first); 0 on failure or when they do
  // not fit.
  static int GetMultiByteStringFromUnicodeString(const char16_t* in, char* out, int outBytes,
                                                 int codePage);
  // Bytes needed including the terminator.
  static int GetRequiredMultiByteLengthForUnicodeString(const char16_t* in, int codePage);

  bool m_bUnicodeFile = false;
  UINT m_nOpenFlags = 0;
  UINT m_nCodePage = static_cast<UINT>(-1);
};

namespace BWGlobalMFC {
// Writes |text| into a new UTF-16LE file with a byte-order mark, creating its folder. 1 when
// written; 0 when the file could not be opened or a write failed.
int BWWriteStringFile(const CString& path, const CString& text);
}  // namespace BWGlobalMFC

// Stands in for MFC's CStdioFile (Unicode build): a CFile read and written by lines. In binary
// mode (typeBinary) lines are UTF-16LE code units and only the '\n' is taken off a read line. In
// text mode (the default) lines are 8-bit text in the "ANSI code page", which is UTF-8 here: a
// read line loses its CR LF or LF, a written "\n" becomes CR LF as Windows' text mode writes it.
// Reads are buffered; Write and Seek drop what was read ahead.
#pragma once

#include <string>

#include "Platform/AFX/CFile.h"

class CStdioFile : public CFile {
 public:
  CStdioFile() = default;
  CStdioFile(LPCWSTR fileName, UINT openFlags);

  BOOL Open(LPCWSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
  void Close() override;
  void Abort() override;
  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override;

  // The next line without its line end; FALSE at the end of the file.
  virtual BOOL ReadString(CString& line);
  virtual void WriteString(LPCWSTR text);

 protected:
  bool IsBinary() const { return (m_nOpenFlagsGiven & typeBinary) != 0; }
  // Reads bytes up to and including the next '\n', at most |maxBytes|; false when nothing was
  // left to read.
  bool ReadLineBytes(std::string& bytes, std::size_t maxBytes);
  // Puts |bytes| back in front of what is still to be read.
  void Unread(const std::string& bytes);

 private:
  bool FillBuffer();
  void DropReadAhead();

  std::string m_readAhead;
  std::size_t m_readPos = 0;
};

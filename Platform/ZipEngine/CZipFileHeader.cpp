/*
 * Answers questions about one archive entry from values fixed at construction, without going back
 * to the archive.
 */
#include "Platform/ZipEngine/CZipFileHeader.h"

#include <utility>

CZipFileHeader::CZipFileHeader(CZipString name, ULONGLONG uncomprSize, ULONGLONG comprSize,
                               WORD method, int encryptionMethod, DWORD crc)
    : m_strFileName(std::move(name)),
      m_uUncomprSize(uncomprSize),
      m_uComprSize(comprSize),
      m_uMethod(method),
      m_iEncryptionMethod(encryptionMethod),
      m_uCrc32(crc) {}

CZipString CZipFileHeader::GetFileName(bool /*bClearCache*/) const { return m_strFileName; }

bool CZipFileHeader::IsEncrypted() const { return m_iEncryptionMethod != 0xFF; }

// Either slash at the end marks a folder; testing the length first keeps an empty name from being
// indexed at -1.
bool CZipFileHeader::IsDirectory() const {
  const int length = m_strFileName.GetLength();
  return length > 0 && (m_strFileName[length - 1] == u'/' || m_strFileName[length - 1] == u'\\');
}

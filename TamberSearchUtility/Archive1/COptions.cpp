// archive1::COptions: the user options, decrypted in memory.
#include "TamberSearchUtility/Archive1/COptions.h"

#include <algorithm>
#include <string>

#include "Common/Options/ProductSecrets.h"
#include "Common/Xml/CXMLDocument.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/ZipEngine/CZipArchive.h"
#include "Platform/ZipEngine/CZipException.h"
#include "Platform/ZipEngine/CZipMemFile.h"

namespace archive1 {

namespace {

// The document text of the entry's bytes: UTF-16LE after its mark, else UTF-8 (mark or not).
std::u16string DecodeDocument(const BYTE* bytes, size_t size) {
  std::u16string text;
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    // The loop starts behind the two mark bytes and drops an odd last byte: FF FE 41 00 42 gives
    // just "A".
    for (size_t i = 2; i + 1 < size; i += 2) {
      text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    return text;
  }
  const size_t skip =
      (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) ? 3 : 0;
  const char* utf8 = reinterpret_cast<const char*>(bytes) + skip;
  const int count = static_cast<int>(size - skip);
  // The first call has no target and just counts the UTF-16 units; the second one fills the text
  // sized from that count.
  text.resize(static_cast<size_t>(CXMLDocument::DecodeUTF8(nullptr, utf8, count)));
  CXMLDocument::DecodeUTF8(text.data(), utf8, count);
  return text;
}

}  // namespace

// The entry is unpacked to memory, decoded, parsed and then read into the options. The early
// returns all come before ReadUserOptions, so a failed load changes no option.
BOOL COptions::LoadUserOptions(const char16_t* pszUserXMLPath) {
  LOGGER::CBWFuncLog log(u"COptions::LoadUserOptions");
  if (pszUserXMLPath == nullptr || !PathFileExistsW(pszUserXMLPath)) {
    BWLOG_CONDITION(log, u"if( ! PathFileExists( pszUserXMLPath ) )", LOGGER::SEVERITY_TRACE);
    return FALSE;
  }
  CZipArchive zip;
  CZipMemFile entry(1024);
  bool extracted = false;
  try {
    zip.Open(pszUserXMLPath, CZipArchive::zipOpenReadOnly);
    // The password has to be in place before ExtractFile, which needs it to decrypt entry 0.
    zip.SetPassword(CProductSecrets::GetOptionsContainerPassword());
    extracted = zip.ExtractFile(0, entry, true, 65536);
    if (!extracted) BWLOG_CONDITION(log, u"Zip.ExtractFile failed", LOGGER::SEVERITY_FAILURE);
    zip.Close(CZipArchive::afAbort);
  } catch (const CZipException& e) {
    BWLOG_CONDITION(log, u"catch( CZipException & e )", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"e.m_iCause = %d", e.m_iCause);
    // An exception can leave the archive open. Closing with afAbort drops it without finishing any
    // work on it, which suits an archive that has just failed.
    zip.Close(CZipArchive::afAbort);
    extracted = false;
  }
  if (!extracted) return FALSE;
  std::u16string text = DecodeDocument(entry.GetData(), static_cast<size_t>(entry.GetLength()));
  CXMLDocument xml;
  const bool parsed = xml.SetDocument(std::u16string_view(text));
  // The plain options held the access password: leave no copy of them in freed memory.
  std::fill(text.begin(), text.end(), u'\0');
  if (!parsed) return FALSE;
  // Runs after the decoded text was overwritten with zeros, so it depends on xml holding its own
  // copy of what it parsed.
  ReadUserOptions(xml);
  return TRUE;
}

}  // namespace archive1

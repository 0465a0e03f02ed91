// COptionsContainer: the password-protected container of the user options.
#include "Common/Options/OptionsContainer.h"

#include <algorithm>
#include <array>

#include "Common/Options/ProductSecrets.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/LastError.h"
#include "Platform/ZipEngine/CZipArchive.h"

namespace {

constexpr const char16_t* kEntryName = u"usroptions";

// A "BWZ" temporary file (created empty, mode 0600) in the private temporary folder. Removed
// when the holder goes, on every path: the file holds the options in plain text.
class CTempOptionsFile {
 public:
  CTempOptionsFile() {
    m_strFolder = CUtility::GetTempFolder();
    // Without the private folder there is no safe place for the plain text: no file at all.
    if (m_strFolder.IsEmpty()) return;
    std::array<char16_t, MAX_PATH + 1> name{};
    if (GetTempFileNameW(m_strFolder, u"BWZ", 0, name.data()) != 0) m_strPath = name.data();
  }
  ~CTempOptionsFile() {
    if (!m_strPath.IsEmpty()) DeleteFileW(m_strPath);
  }
  CTempOptionsFile(const CTempOptionsFile&) = delete;
  CTempOptionsFile& operator=(const CTempOptionsFile&) = delete;

  bool IsValid() const { return !m_strPath.IsEmpty(); }
  const CString& Path() const { return m_strPath; }
  const CString& Folder() const { return m_strFolder; }
  // The file's name without its folder.
  CString Name() const {
    const int slash = std::max(m_strPath.ReverseFind(u'\\'), m_strPath.ReverseFind(u'/'));
    return m_strPath.Mid(slash + 1);
  }

 private:
  CString m_strFolder;
  CString m_strPath;
};

}  // namespace

BOOL COptionsContainer::Write(CXMLDocument& xml, const char16_t* path, LOGGER::CBWFuncLog& log) {
  CTempOptionsFile temp;
  if (!temp.IsValid()) {
    BWLOG_CONDITION(log, u"GetTempFileName failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"GetLastError() = %d", GetLastError());
    return FALSE;
  }
  if (!xml.SaveFile(temp.Path())) {
    BWLOG_CONDITION(log, u"xml.Save( szTempFile ) failed", LOGGER::SEVERITY_FAILURE);
    return FALSE;
  }
  CZipArchive zip;
  try {
    zip.Open(path, CZipArchive::zipCreate);
    zip.SetPassword(CProductSecrets::GetOptionsContainerPassword());
    zip.SetEncryptionMethod(CZipArchive::encWinZipAes256);
    if (!zip.AddNewFile(temp.Path(), kEntryName, -1, 7, 65536)) {
      // Committing an archive without its entry would replace the options by an empty file.
      BWLOG_CONDITION(log, u"Zip.AddNewFile failed", LOGGER::SEVERITY_FAILURE);
      zip.Close(CZipArchive::afAbort);
      return FALSE;
    }
    zip.Close();
  } catch (const CZipException& e) {
    BWLOG_CONDITION(log, u"catch... - CZipException", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"e.m_iCause = %d", e.m_iCause);
    zip.Close(CZipArchive::afAfterException);
    return FALSE;
  }
  return TRUE;
}

BOOL COptionsContainer::Read(const char16_t* path, CXMLDocument& xml, LOGGER::CBWFuncLog& log) {
  if (!path || !PathFileExistsW(path)) {
    BWLOG_CONDITION(log, u"if( ! PathFileExists( pszUserXMLPath ) )", LOGGER::SEVERITY_TRACE);
    return FALSE;
  }
  CTempOptionsFile temp;
  CZipArchive zip;
  try {
    zip.Open(path, CZipArchive::zipOpen);
    zip.SetPassword(CProductSecrets::GetOptionsContainerPassword());
    if (temp.IsValid() && !zip.ExtractFile(0, temp.Folder(), true, temp.Name(), 65536)) {
      BWLOG_CONDITION(log, u"Zip.ExtractFile failed", LOGGER::SEVERITY_FAILURE);
    }
    zip.Close();
  } catch (const CZipException& e) {
    BWLOG_CONDITION(log, u"catch( CZipException & e )", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"e.m_iCause = %d", e.m_iCause);
    zip.Close(CZipArchive::afAfterException);
  }
  if (!temp.IsValid()) return FALSE;
  // A document that does not load leaves |xml| for the caller to discard.
  return xml.LoadFile(temp.Path()) ? TRUE : FALSE;
}

// The archive key and its row in "conf". The key-check container is built in memory: no copy of
// the check text or the container ever reaches a file outside the archive.
#include "Migrator/ArchiveKeyWriter.h"

#include <sys/random.h>

#include <string>

#include "Common/SQL/CConfigSQL.h"
#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Com/Guid.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/ZipEngine/CZipArchive.h"
#include "Platform/ZipEngine/CZipException.h"
#include "Platform/ZipEngine/CZipMemFile.h"

namespace {

constexpr int kGuidDigits = 32;
// The key-check entry: seven letters and a zero byte, the same wherever a key is checked.
constexpr BYTE kCheckText[8] = {'T', 'A', 'M', 'B', 'E', 'R', 'K', 0};
constexpr int kZipEncryptionMethod = 3;
constexpr DWORD kZipBuffer = 65536;

bool BuildKeyCheckContainer(const CString& strArchiveKey, std::string& container) {
  LOGGER::CBWFuncLog log(u"CArchiveKeyWriter::BuildKeyCheckContainer");
  CZipMemFile checkFile;
  CZipMemFile zipFile;
  CZipArchive zip;
  try {
    checkFile.Write(kCheckText, sizeof(kCheckText));
    zip.Open(zipFile, CZipArchive::zipCreate);
    zip.SetPassword(strArchiveKey);
    zip.SetEncryptionMethod(kZipEncryptionMethod);
    if (!zip.AddNewFile(checkFile, u"internal", -1, 7, kZipBuffer)) {
      BWLOG_CONDITION(log, u"if( ! Zip.AddNewFile( ... internal ) )", LOGGER::SEVERITY_FAILURE);
      zip.Close(CZipArchive::afAbort);
      return false;
    }
    zip.Close();
  } catch (const CZipException& error) {
    BWLOG_CONDITION(log, u"catch( CZipException & e )", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"e.m_iCause = %d", error.m_iCause);
    zip.Close(CZipArchive::afAfterException);
    return false;
  }
  container.assign(reinterpret_cast<const char*>(zipFile.GetData()),
                   static_cast<size_t>(zipFile.GetLength()));
  return !container.empty();
}

}  // namespace

CString CArchiveKeyWriter::CreateGUID() {
  LOGGER::CBWFuncLog log(u"CMigratorDlg::CreateGUID");
  std::uint8_t bytes[16] = {};
  const ssize_t got = getrandom(bytes, sizeof(bytes), 0);
  if (got != static_cast<ssize_t>(sizeof(bytes))) {
    BWLOG_CONDITION(log, u"CoCreateGuid Failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"CoCreateGuid Failed = 0x%08lx", 0x80004005ul);
    return CString();
  }
  bytes[7] = static_cast<std::uint8_t>((bytes[7] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 1
  CString text(platform::FormatGuid(platform::GuidFromBytes(bytes)));
  text.Remove(u'{');
  text.Remove(u'}');
  text.Remove(u'-');
  return text.GetLength() == kGuidDigits ? text : CString();
}

CString CArchiveKeyWriter::CreateArchiveKey() {
  const CString guid = CreateGUID();
  return guid.GetLength() == kGuidDigits ? guid.Left(kGuidDigits - 1) : CString();
}

int CArchiveKeyWriter::SetEncryptedEncryptionKey(const CString& strDataFolder,
                                                 const CString& strArchiveKey,
                                                 const CString& strEncryptedKey) {
  LOGGER::CBWFuncLog log(u"CMigratorDlg::SetEncryptedEncryptionKey");
  if (strArchiveKey.IsEmpty() || strEncryptedKey.IsEmpty()) {
    BWLOG_CONDITION(log, u"empty archive key", LOGGER::SEVERITY_FAILURE);
    log.LogReturn(0);
    return 0;
  }
  CUtility::CreateDir(strDataFolder);
  CConfigSQL config;
  int nRet = config.OpenConfigDB(strDataFolder + u"\\conf", TRUE);
  if (nRet != TAMBER_SUCCESS) {
    log.LogReturn(nRet);
    return nRet;
  }
  nRet = 0;
  std::string container;
  if (BuildKeyCheckContainer(strArchiveKey, container)) {
    nRet = config.SetEncryptedEncryptionKey(strEncryptedKey, static_cast<DWORD>(container.size()),
                                            reinterpret_cast<const BYTE*>(container.data()));
  }
  config.CloseConfigDB();
  log.LogReturn(nRet);
  return nRet;
}

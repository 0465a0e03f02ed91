/*
 * Makes and stores the row by which a passcode can later be checked. A fixed text is zipped under
 * the archive key, wholly in memory, and the resulting bytes go into the configuration database
 * beside the encrypted key. StoreArchiveKeyRow opens the database first and adds the row only if
 * BuildKeyCheckContainer succeeds.
 */
#include "Common/SQL/ArchiveKeyRow.h"

#include "Common/SQL/CConfigSQL.h"
#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/ZipEngine/CZipArchive.h"
#include "Platform/ZipEngine/CZipException.h"
#include "Platform/ZipEngine/CZipMemFile.h"

namespace {

// The check text: seven letters and a zero byte, the same wherever a key is checked.
constexpr BYTE kCheckText[8] = {'T', 'A', 'M', 'B', 'E', 'R', 'K', 0};
constexpr int kZipEncryptionMethod = 3;  // WinZip AES-256

}  // namespace

bool BuildKeyCheckContainer(const CString& strArchiveKey, std::string& container) {
  LOGGER::CBWFuncLog log(u"BuildKeyCheckContainer");
  CZipMemFile checkFile;
  CZipMemFile zipFile;
  CZipArchive zip;
  try {
    checkFile.Write(kCheckText, sizeof(kCheckText));
    zip.Open(zipFile, CZipArchive::zipCreate);
    zip.SetPassword(strArchiveKey);
    zip.SetEncryptionMethod(kZipEncryptionMethod);
    if (!zip.AddNewFile(checkFile, u"internal")) {
      BWLOG_CONDITION(log, u"if( ! Zip.AddNewFile( ... internal ) )", LOGGER::SEVERITY_FAILURE);
      zip.Close(CZipArchive::afAbort);
      return false;
    }
    // A ZIP archive's central directory is written at closing, so zipFile must not be read before
    // this.
    zip.Close();
  } catch (const CZipException& error) {
    BWLOG_CONDITION(log, u"catch( CZipException & e )", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"e.m_iCause = %d", error.m_iCause);
    zip.Close(CZipArchive::afAfterException);
    return false;
  }
  // The length is passed explicitly because the container is binary and may hold zero bytes.
  container.assign(reinterpret_cast<const char*>(zipFile.GetData()),
                   static_cast<size_t>(zipFile.GetLength()));
  return !container.empty();
}

int StoreArchiveKeyRow(const CString& strDataFolder, const CString& strArchiveKey,
                       const CString& strEncryptedKey) {
  LOGGER::CBWFuncLog log(u"StoreArchiveKeyRow");
  // Tested before anything touches the disk, so an empty key leaves neither a folder nor a
  // database behind.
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
  // The open left 1 here; without this reset a container that could not be built would be reported
  // as a stored row.
  nRet = 0;
  std::string container;
  if (BuildKeyCheckContainer(strArchiveKey, container)) {
    // This adds a row and replaces none: after a second call the newer row is the current key.
    nRet = config.SetEncryptedEncryptionKey(strEncryptedKey, static_cast<DWORD>(container.size()),
                                            reinterpret_cast<const BYTE*>(container.data()));
  }
  config.CloseConfigDB();
  log.LogReturn(nRet);
  return nRet;
}

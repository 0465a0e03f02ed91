// The archive identifier (GUID.dat), the archive key and the numbered database files.
//
// GUID.dat and the key rows of "conf" are what makes every archived message findable and
// readable again, so nothing here ever replaces them on a guess: an unreadable identifier or
// key is an error for the caller to report, and a new one is made only where none exists.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string>

#include "Common/SQL/ArchiveKeyRow.h"
#include "Common/SQL/CConfigSQL.h"
#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Com/Guid.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/UniqueFd.h"
#include "TamberAddIn/ArchiveHoldings.h"
#include "TamberAddIn/Connect.h"

namespace {

constexpr int kGuidChars = 32;
constexpr size_t kGuidBytes = kGuidChars * sizeof(char16_t);
// The key-check container's entry: seven letters and a zero byte, the same in every archive.

CString DataFolderOf(const CString& strArchiveLocation) { return strArchiveLocation + u"\\Data"; }

bool IsUpperHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }

bool IsArchiveGUIDText(const CString& text) {
  if (text.GetLength() != kGuidChars) return false;
  for (int i = 0; i < kGuidChars; ++i) {
    if (!IsUpperHex(text[i])) return false;
  }
  return true;
}

// Moves all |count| bytes through read or write, going on after interruptions and short
// transfers; false on any shortfall (a short identifier file is no identifier).
template <typename Buffer, typename Transfer>
bool TransferWhole(int fd, Buffer* bytes, size_t count, Transfer transfer) {
  size_t done = 0;
  while (done < count) {
    const ssize_t moved = transfer(fd, bytes + done, count - done);
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) return false;
    done += static_cast<size_t>(moved);
  }
  return true;
}

bool ReadWhole(int fd, BYTE* bytes, size_t count) {
  return TransferWhole(fd, bytes, count, ::read);
}

bool WriteWhole(int fd, const BYTE* bytes, size_t count) {
  return TransferWhole(fd, bytes, count, ::write);
}

// Opens the archive's "conf" without creating it and hands |use| its newest key row: -52 when
// there is no configuration database, -53 when it holds no key, -48 when it cannot be read.
template <typename Use>
int WithNewestKeyRow(const CString& strArchiveLocation, Use use) {
  CConfigSQL config;
  int nRet = config.OpenConfigDB(DataFolderOf(strArchiveLocation) + u"\\conf", FALSE);
  if (nRet != TAMBER_SUCCESS) return nRet;
  const LONGLONG lRowID = config.GetLastRowID();
  if (lRowID == 0) {
    nRet = TAMBER_ERROR_NO_KEY;
  } else if (lRowID < 0) {
    nRet = TAMBER_ERROR_DB_EXCEPTION;
  } else {
    nRet = use(config, lRowID);
  }
  config.CloseConfigDB();
  return nRet;
}

}  // namespace

CString CConnect::CreateGUID(BOOL bHexDigitsOnly) {
  LOGGER::CBWFuncLog log(u"CConnect::CreateGUID");
  GUID guid{};
  const HRESULT hr = CoCreateGuid(&guid);
  if (FAILED(hr)) {
    BWLOG_CONDITION(log, u"CoCreateGuid Failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"CoCreateGuid Failed = 0x%08lx", static_cast<unsigned long>(hr));
    log.WriteLog(CString(u"<Return> NULL"));
    return CString();
  }
  CString text(platform::FormatGuid(guid));
  if (bHexDigitsOnly) {
    text.Remove(u'{');
    text.Remove(u'}');
    text.Remove(u'-');
  }
  log.LogReturnText(text);
  return text;
}

int CConnect::ReadArchiveGUID(CString& strGUID) {
  LOGGER::CBWFuncLog log(u"CConnect::ReadArchiveGUID");
  const CString dataFolder = DataFolderOf(m_strArchiveLocation);
  CUtility::CreateDir(dataFolder);
  const std::filesystem::path file = platform::ToFsPath((dataFolder + u"\\GUID.dat").str());
  platform::UniqueFd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  int nRet = TAMBER_SUCCESS;
  if (!fd.valid()) {
    nRet = errno == ENOENT ? TAMBER_ERROR_NO_DATA : TAMBER_ERROR_DB_EXCEPTION;
  } else {
    std::array<BYTE, kGuidBytes> bytes{};
    if (!ReadWhole(fd.get(), bytes.data(), bytes.size())) {
      nRet = TAMBER_ERROR_DB_EXCEPTION;
    } else {
      std::u16string text(kGuidChars, u'\0');
      for (int i = 0; i < kGuidChars; ++i) {
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
      }
      const CString read(text);
      // A short or damaged file is not an identifier; making a new one would re-archive every
      // message already stamped with the old.
      if (IsArchiveGUIDText(read)) {
        strGUID = read;
      } else {
        nRet = TAMBER_ERROR_DB_EXCEPTION;
      }
    }
  }
  if (nRet == TAMBER_ERROR_DB_EXCEPTION) {
    BWLOG_CONDITION(log, u"GUID.dat unreadable", LOGGER::SEVERITY_FAILURE);
  }
  log.LogReturn(nRet);
  return nRet;
}

int CConnect::PrepareArchiveGUID(CString& strGUID) {
  LOGGER::CBWFuncLog log(u"CConnect::PrepareArchiveGUID");
  int nRet = ReadArchiveGUID(strGUID);
  if (nRet == TAMBER_ERROR_NO_DATA &&
      CArchiveHoldings::Rows(m_strArchiveLocation, false) != CArchiveHoldings::Answer::None) {
    // The rows' originals carry the lost identifier: under a new one the next walk would take
    // every one of them again.
    BWLOG_CONDITION(log, u"GUID.dat is missing while the archive holds rows",
                    LOGGER::SEVERITY_FAILURE);
  } else if (nRet == TAMBER_ERROR_NO_DATA) {
    // No identifier yet: a new one, written whole; when another writer was quicker, its file.
    const CString strNew = CreateGUID(TRUE);
    if (!strNew.IsEmpty() && SetArchiveGUID(strNew)) {
      strGUID = strNew;
      nRet = TAMBER_SUCCESS;
    } else {
      nRet = ReadArchiveGUID(strGUID);
    }
  }
  log.LogReturn(nRet);
  return nRet;
}

BOOL CConnect::GetArchiveGUID(CString& strGUID) {
  return ReadArchiveGUID(strGUID) == TAMBER_SUCCESS ? TRUE : FALSE;
}

BOOL CConnect::SetArchiveGUID(const CString& strGUID) {
  LOGGER::CBWFuncLog log(u"CConnect::SetArchiveGUID");
  const CString dataFolder = DataFolderOf(m_strArchiveLocation);
  CUtility::CreateDir(dataFolder);
  const std::filesystem::path file = platform::ToFsPath((dataFolder + u"\\GUID.dat").str());
  std::array<BYTE, kGuidBytes> bytes{};
  if (!IsArchiveGUIDText(strGUID)) {
    log.LogReturn(FALSE);
    return FALSE;
  }
  for (int i = 0; i < kGuidChars; ++i) {
    bytes[2 * i] = static_cast<BYTE>(strGUID[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<BYTE>(strGUID[i] >> 8);
  }
  // Written whole beside the target and linked into place: the file appears complete or not at
  // all, and an identifier that already exists is never replaced.
  std::filesystem::path temp = file;
  temp += ".new";
  BOOL bRet = FALSE;
  {
    unlink(temp.c_str());
    platform::UniqueFd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    bRet = fd.valid() && WriteWhole(fd.get(), bytes.data(), bytes.size()) && fsync(fd.get()) == 0;
  }
  if (bRet && link(temp.c_str(), file.c_str()) != 0) bRet = FALSE;
  unlink(temp.c_str());
  if (bRet) {
    platform::UniqueFd folder(open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) fsync(folder.get());
  }
  log.LogReturn(bRet);
  return bRet;
}

int CConnect::GetEncryptedEncryptionKey(CString& strEncryptedKey) {
  LOGGER::CBWFuncLog log(u"CConnect::GetEncryptedEncryptionKey");
  const int nRet = WithNewestKeyRow(m_strArchiveLocation, [&](CConfigSQL& config, LONGLONG lRowID) {
    const int nRead = config.GetEncryptedEncryptionKey(lRowID, strEncryptedKey);
    return nRead == TAMBER_SUCCESS && strEncryptedKey.IsEmpty() ? TAMBER_ERROR_DB_EXCEPTION : nRead;
  });
  log.LogReturn(nRet);
  return nRet;
}

int CConnect::SetEncryptedEncryptionKey(const CString& strArchiveKey,
                                        const CString& strEncryptedKey) {
  LOGGER::CBWFuncLog log(u"CConnect::SetEncryptedEncryptionKey");
  int nRet = StoreArchiveKeyRow(DataFolderOf(m_strArchiveLocation), strArchiveKey, strEncryptedKey);
  log.LogReturn(nRet);
  return nRet;
}

int CConnect::IsThisTheCorrectEncryptionKey(const char16_t* pszArchiveLocation,
                                            const char16_t* pszPasscode, BOOL* pbTested) {
  LOGGER::CBWFuncLog log(u"CConnect::IsThisTheCorrectEncryptionKey");
  BOOL bTested = FALSE;
  const int nRet =
      WithNewestKeyRow(CString(pszArchiveLocation), [&](CConfigSQL& config, LONGLONG lRowID) {
        return config.VerifyEncryptionKey(lRowID, pszPasscode, &bTested);
      });
  if (pbTested) *pbTested = bTested;
  log.LogReturn(nRet);
  return nRet;
}

int CConnect::UpdateUserPasscode(const char16_t* pszOldPasscode, const char16_t* pszNewPasscode) {
  LOGGER::CBWFuncLog log(u"CConnect::UpdateUserPasscode");
  // The key is re-encrypted only once the old passcode is proven to open it: a wrong old
  // passcode would decrypt to a different text and store that, losing every secured message.
  BOOL bTested = FALSE;
  int nRet = IsThisTheCorrectEncryptionKey(m_strArchiveLocation, pszOldPasscode, &bTested);
  if (nRet == 0) nRet = TAMBER_ERROR_WRONG_PASSWORD;
  CString strEncrypted;
  if (nRet == TAMBER_SUCCESS) nRet = GetEncryptedEncryptionKey(strEncrypted);
  CString strKey;
  CString strNewEncrypted;
  if (nRet == TAMBER_SUCCESS && (!CUtility::DecryptData(pszOldPasscode, strEncrypted, strKey) ||
                                 !CUtility::EncryptData(pszNewPasscode, strKey, strNewEncrypted))) {
    nRet = TAMBER_ERROR_WRONG_PASSWORD;
  }
  if (nRet == TAMBER_SUCCESS) nRet = SetEncryptedEncryptionKey(strKey, strNewEncrypted);
  log.LogReturn(nRet);
  return nRet;
}

CString CConnect::GetNextDBFilePath(const CString& strDBFilePath) {
  return CSQL::GetNewFileName(strDBFilePath);
}

int CConnect::MakeArchiveKey(const CString& strPasscode) {
  LOGGER::CBWFuncLog log(u"CConnect::MakeArchiveKey");
  CString strKey = CreateGUID(TRUE);
  CString strEncrypted;
  int nRet = 0;
  if (strKey.GetLength() == kGuidChars) {
    strKey = strKey.Left(kGuidChars - 1);
    if (CUtility::EncryptData(strPasscode, strKey, strEncrypted)) {
      nRet = SetEncryptedEncryptionKey(strKey, strEncrypted);
    }
  }
  if (nRet == TAMBER_SUCCESS) {
    m_SecurityOptions.strArchiveKey = strKey;
    m_SecurityOptions.strEncryptedArchiveKey = strEncrypted;
  }
  log.LogReturn(nRet);
  return nRet;
}

int CConnect::LoadArchiveKey(const CString& strPasscode) {
  LOGGER::CBWFuncLog log(u"CConnect::LoadArchiveKey");
  CString strEncrypted;
  int nRet = GetEncryptedEncryptionKey(strEncrypted);
  // A new key only where there is none; any other failure would hide the stored key behind a
  // new one, and every message secured with it would be lost.
  if ((nRet == TAMBER_ERROR_NO_DATA || nRet == TAMBER_ERROR_NO_KEY) &&
      CArchiveHoldings::Rows(m_strArchiveLocation, true) != CArchiveHoldings::Answer::None) {
    // Secured rows whose key is gone ("conf" lost or emptied): a new key would not open them,
    // and a "conf" restored from a backup would not open what the new key secured.
    BWLOG_CONDITION(log, u"the archive holds secured rows but no key", LOGGER::SEVERITY_FAILURE);
    log.LogReturn(TAMBER_ERROR_NO_KEY);
    return TAMBER_ERROR_NO_KEY;
  }
  if (nRet == TAMBER_ERROR_NO_DATA || nRet == TAMBER_ERROR_NO_KEY) {
    nRet = MakeArchiveKey(strPasscode);
    log.LogReturn(nRet);
    return nRet;
  }
  if (nRet != TAMBER_SUCCESS) {
    log.LogReturn(nRet);
    return nRet;
  }
  BOOL bTested = FALSE;
  nRet = IsThisTheCorrectEncryptionKey(m_strArchiveLocation, strPasscode, &bTested);
  CString strKey;
  if (nRet == TAMBER_SUCCESS && !CUtility::DecryptData(strPasscode, strEncrypted, strKey)) {
    nRet = 0;
  }
  if (nRet == 0) {
    BWLOG_CONDITION(log, u"the passcode does not open the archive key", LOGGER::SEVERITY_FAILURE);
    nRet = TAMBER_ERROR_WRONG_PASSWORD;
  }
  if (nRet == TAMBER_SUCCESS) {
    m_SecurityOptions.strArchiveKey = strKey;
    m_SecurityOptions.strEncryptedArchiveKey = strEncrypted;
  }
  log.LogReturn(nRet);
  return nRet;
}

BOOL CConnect::IsArchiveSecured(const CString& strArchiveLocation) {
  LOGGER::CBWFuncLog log(u"CConnect::IsArchiveSecured");
  const int nKey =
      WithNewestKeyRow(strArchiveLocation, [](CConfigSQL&, LONGLONG) { return TAMBER_SUCCESS; });
  // A key, or a "conf" that cannot be read and may hold one; else secured rows whose key is gone.
  const BOOL bSecured =
      (nKey != TAMBER_ERROR_NO_DATA && nKey != TAMBER_ERROR_NO_KEY) ||
              CArchiveHoldings::Rows(strArchiveLocation, true) != CArchiveHoldings::Answer::None
          ? TRUE
          : FALSE;
  log.LogReturn(bSecured);
  return bSecured;
}

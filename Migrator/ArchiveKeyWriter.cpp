// The archive key of a converted archive and its row in "conf" (Common/SQL/ArchiveKeyRow.h).
#include "Migrator/ArchiveKeyWriter.h"

#include <string>

#include "Common/SQL/ArchiveKeyRow.h"
#include "Platform/Com/Guid.h"
#include "Platform/Logging/BWLog.h"

namespace {

constexpr int kGuidDigits = 32;

}  // namespace

CString CArchiveKeyWriter::CreateGUID() {
  LOGGER::CBWFuncLog log(u"CMigratorDlg::CreateGUID");
  GUID guid{};
  const HRESULT hr = CoCreateGuid(&guid);
  if (FAILED(hr)) {
    BWLOG_CONDITION(log, u"CoCreateGuid Failed", LOGGER::SEVERITY_FAILURE);
    log.LogFormat(u"CoCreateGuid Failed = 0x%08lx", static_cast<unsigned long>(hr));
    return CString();
  }
  CString text(platform::FormatGuid(guid));
  text.Remove(u'{');
  text.Remove(u'}');
  text.Remove(u'-');
  // What is left without braces and hyphens must be exactly 32 digits; any other length is a
  // failure like that of CoCreateGuid, so callers test one condition.
  return text.GetLength() == kGuidDigits ? text : CString();
}

CString CArchiveKeyWriter::CreateArchiveKey() {
  const CString guid = CreateGUID();
  // 32 digits give 31. The length is tested first, so that a failed GUID yields no key instead of
  // a short one.
  return guid.GetLength() == kGuidDigits ? guid.Left(kGuidDigits - 1) : CString();
}

int CArchiveKeyWriter::SetEncryptedEncryptionKey(const CString& strDataFolder,
                                                 const CString& strArchiveKey,
                                                 const CString& strEncryptedKey) {
  // The result goes back unchanged; 0 is a failure here, so compare it with TAMBER_SUCCESS.
  return StoreArchiveKeyRow(strDataFolder, strArchiveKey, strEncryptedKey);
}

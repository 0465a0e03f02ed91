// CUtility: the temporary folder, the install path from the registry and special folders.
#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"

CString CUtility::GetTempFolder() {
  // INCOMPLETE: waits for platform::PrivateTempFolder() (the per-user 0700 folder).
  return CString();
}

BOOL CUtility::GetModulePathFromRegistry(CString& /*strModulePath*/) {
  LOGGER::CBWFuncLog log(u"CUtility::GetModulePathFromRegistry");
  // INCOMPLETE: waits for the platform's registry (RegOpenKeyExW/RegQueryValueExW).
  BWLOG_CONDITION(log, u"RegOpenKeyEx Failed", LOGGER::SEVERITY_FAILURE);
  return FALSE;
}

CString CUtility::GetSpecialFolderPath(int /*nCSIDL*/) {
  // INCOMPLETE: waits for the platform's SHGetFolderPathW.
  return CString();
}

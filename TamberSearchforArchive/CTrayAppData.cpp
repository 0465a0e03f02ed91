#include "TamberSearchforArchive/CTrayAppData.h"

#include <algorithm>

#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/FileSystem.h"
#include "Platform/Win32/ModuleFiles.h"

CString CTrayAppData::GetInstallFolder() {
  LOGGER::CBWFuncLog log(u"CTrayAppData::GetInstallFolder");
  CString strModulePath;
  if (CUtility::GetModulePathFromRegistry(strModulePath) && !strModulePath.IsEmpty()) {
    return strModulePath;
  }
  BWLOG_CONDITION(log, u"FALSE == CUtility::GetModulePathFromRegistry( strModulePath )",
                  LOGGER::SEVERITY_RECOVERABLE);
  char16_t szModuleFile[MAX_PATH + 1] = {};
  if (GetModuleFileNameW(nullptr, szModuleFile, MAX_PATH) == 0) {
    BWLOG_CONDITION(log, u"0 == GetModuleFileName( m_hInstance, szModuleFile, MAX_PATH )",
                    LOGGER::SEVERITY_FAILURE);
    return CString();
  }
  CString strFile(szModuleFile);
  int nSeparator = std::max(strFile.ReverseFind(u'\\'), strFile.ReverseFind(u'/'));
  return nSeparator > 0 ? strFile.Left(nSeparator) : CString();
}

CString CTrayAppData::MAKEFILE(const char16_t* pszFileName) {
  CString strFolder = GetInstallFolder();
  if (strFolder.IsEmpty()) return CString();
  return strFolder + u"\\" + pszFileName;
}

int CTrayAppData::LoadAppConfigFile() {
  LOGGER::CBWFuncLog log(u"CTrayAppData::LoadAppConfigFile");
  CString strConfigFile = MAKEFILE(u"Config_Search.xml.tenc");
  if (strConfigFile.IsEmpty() || !PathFileExistsW(strConfigFile)) {
    BWLOG_CONDITION(log, u"application configuration missing", LOGGER::SEVERITY_FAILURE);
    log.LogReturn(0);
    return 0;
  }
  log.LogReturn(1);
  return 1;
}

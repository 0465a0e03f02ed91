/*
 * Finds the install folder in the registry or, failing that, from the path of the running program.
 */
#include "TamberSearchforArchive/CTrayAppData.h"

#include <algorithm>

#include "Common/Utility/CUtility.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Win32/ModuleFiles.h"

CString CTrayAppData::GetInstallFolder() {
  LOGGER::CBWFuncLog log(u"CTrayAppData::GetInstallFolder");
  CString strModulePath;
  if (CUtility::GetModulePathFromRegistry(strModulePath) && !strModulePath.IsEmpty()) {
    return strModulePath;
  }
  BWLOG_CONDITION(log, u"FALSE == CUtility::GetModulePathFromRegistry( strModulePath )",
                  LOGGER::SEVERITY_RECOVERABLE);
  // The extra zeroed element keeps the text terminated even when the path fills all MAX_PATH
  // characters.
  char16_t szModuleFile[MAX_PATH + 1] = {};
  if (GetModuleFileNameW(nullptr, szModuleFile, MAX_PATH) == 0) {
    BWLOG_CONDITION(log, u"0 == GetModuleFileName( m_hInstance, szModuleFile, MAX_PATH )",
                    LOGGER::SEVERITY_FAILURE);
    return CString();
  }
  CString strFile(szModuleFile);
  // Takes the later of the two separators: "C:\Apps\Tray.exe" has it at 7 and gives "C:\Apps".
  int nSeparator = std::max(strFile.ReverseFind(u'\\'), strFile.ReverseFind(u'/'));
  return nSeparator > 0 ? strFile.Left(nSeparator) : CString();
}

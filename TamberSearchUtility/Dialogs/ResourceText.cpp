/*
 * Loads program texts by number; the buffer holds at most 1023 characters, longer ones are cut.
 */
#include "TamberSearchUtility/Dialogs/ResourceText.h"

#include "Platform/AFX/AfxModuleState.h"
#include "Platform/Ui/ResourceLibrary.h"

CString ResourceText(UINT nID) {
  char16_t buffer[1024] = {};
  LoadStringW(AfxGetResourceHandle(), nID, buffer, 1024);
  return CString(buffer);
}

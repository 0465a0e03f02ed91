#include "TamberAddIn/Dialogs/DialogTexts.h"

#include "Platform/Ui/MessageBox.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "TamberAddIn/Resource.h"

CString LoadResString(HINSTANCE hResource, UINT id) {
  char16_t szText[MAX_PATH] = {};
  LoadStringW(hResource, id, szText, MAX_PATH);
  return CString(szText);
}

int ShowResMessageBox(HWND hOwner, HINSTANCE hResource, UINT textId, UINT type) {
  CString strText = LoadResString(hResource, textId);
  CString strCaption = LoadResString(hResource, IDS_MESSAGE_CAPTION);
  return MessageBoxW(hOwner, strText, strCaption, type);
}

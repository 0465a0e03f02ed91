/*
 * Gives the dialogs their texts: strings and message boxes from the resource library, system error
 * texts made fit for use inside a sentence, and paths made fit for display. Both message box
 * functions take their caption through LoadResString.
 */
#include "TamberAddIn/Dialogs/DialogTexts.h"

#include "Platform/Ui/MessageBox.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Win32/SystemMessages.h"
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

int ShowTextMessageBox(HWND hOwner, HINSTANCE hResource, const CString& strText, UINT type) {
  return MessageBoxW(hOwner, strText, LoadResString(hResource, IDS_MESSAGE_CAPTION), type);
}

CString SystemErrorText(DWORD dwError) {
  LPWSTR pszText = nullptr;
  const DWORD dwLength = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, dwError, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<LPWSTR>(&pszText), 0, nullptr);
  CString strText;
  if (dwLength == 0 || pszText == nullptr) {
    strText.Format(u"error %u", static_cast<unsigned>(dwError));
    return strText;
  }
  strText = CString(std::u16string(pszText, dwLength));
  LocalFree(pszText);
  // Line end first, full stop second: "Access is denied.\r\n" would otherwise end in a line feed
  // and keep its stop.
  strText.TrimRight();
  // The reason goes inside a sentence: without the system's closing full stop.
  if (!strText.IsEmpty() && strText[strText.GetLength() - 1] == u'.')
    strText = strText.Left(strText.GetLength() - 1);
  return strText;
}

CString PathAsShown(const CString& strPath) {
  CString strShown = strPath;
  strShown.Replace(u'\\', u'/');
  return strShown;
}

// The converter's texts.
#include "Migrator/MigratorTexts.h"

#include "Migrator/Resource.h"
#include "Platform/Ui/MessageBox.h"
#include "Platform/Ui/ResourceLibrary.h"

namespace MigratorTexts {

// Fetches strings from the resource library and shows them in message boxes, with ShowMessage
// built on Load and ShowText.
CString Load(HINSTANCE hResource, UINT id) {
  const char16_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource itself, which need not
  // be null-terminated, so the returned length bounds the copy.
  const int length = LoadStringW(hResource, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text ? CString(std::u16string(text, static_cast<size_t>(length)))
                            : CString();
}

void ShowText(HINSTANCE hResource, HWND hOwner, const CString& text) {
  MessageBoxW(hOwner, text, Load(hResource, IDS_APP_TITLE), MB_OK);
}

void ShowMessage(HINSTANCE hResource, HWND hOwner, UINT id) {
  ShowText(hResource, hOwner, Load(hResource, id));
}

}  // namespace MigratorTexts

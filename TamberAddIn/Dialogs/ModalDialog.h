// CModalDialog: what the add-in's modal dialog classes share. Each dialog procedure is a free
// function that reaches its object through one module-wide pointer per dialog class: set by the
// constructor and again by each showing, cleared by the destructor of the object it names. So one
// object of a class is served at a time, the one constructed (or shown) last.
#pragma once

#include "Platform/Ui/Dialogs.h"
#include "Platform/Win32/WinUser.h"

template <class Dialog>
class CModalDialog {
 public:
  CModalDialog(const CModalDialog&) = delete;
  CModalDialog& operator=(const CModalDialog&) = delete;

  // The object the dialog procedure serves; null when there is none.
  static Dialog* Current() { return s_pCurrent; }

  HWND m_hParent = nullptr;
  HINSTANCE m_hResource = nullptr;

 protected:
  CModalDialog() { s_pCurrent = static_cast<Dialog*>(this); }
  ~CModalDialog() {
    if (s_pCurrent == this) s_pCurrent = nullptr;
  }

  // Shows template |idd| of |hResource| over |hParent|, served by |proc|: the dialog's result,
  // -1 when it cannot be shown.
  INT_PTR RunModal(HWND hParent, HINSTANCE hResource, int idd, DLGPROC proc) {
    m_hParent = hParent;
    m_hResource = hResource;
    s_pCurrent = static_cast<Dialog*>(this);
    return DialogBoxParamW(hResource, MAKEINTRESOURCEW(idd), hParent, proc, 0);
  }

 private:
  static inline Dialog* s_pCurrent = nullptr;
};

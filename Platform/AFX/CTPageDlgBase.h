// Stands in for the dialog base of the TamberAFX user-interface library: a dialog from a template
// of the resource library (AfxGetResourceHandle), shown modally (DoModal) or created as a child
// of another window (Create, for pages), with its own background and text colours, owner drawing
// and control colours routed to virtual handlers, and data exchange through UpdateData.
//
// A window can be kept as a picture: SaveSnapshot renders it with its children as a PNG file
// (the dialog runtime pictures every modal dialog as it ends when TAMBER_SNAPSHOT_DIR is set,
// ModalSnapshots.h). The user-interface thread only.
#pragma once

#include <filesystem>

#include "Platform/AFX/CDC.h"
#include "Platform/AFX/CWnd.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinUser.h"

class CTPageDlgBase {
 public:
  explicit CTPageDlgBase(UINT nIDTemplate, HWND hParent = nullptr);
  virtual ~CTPageDlgBase();
  CTPageDlgBase(const CTPageDlgBase&) = delete;
  CTPageDlgBase& operator=(const CTPageDlgBase&) = delete;

  // IDOK, IDCANCEL or the value given to EndDialog; -1 when the template is missing.
  virtual INT_PTR DoModal();
  // A child dialog of |hParent| (hidden until shown); FALSE when it cannot be made.
  BOOL Create(HWND hParent);
  void DestroyWindow();
  void EndDialog(INT_PTR nResult);

  HWND GetSafeHwnd() const { return m_hWnd; }
  UINT GetTemplateId() const { return m_nIDTemplate; }
  // The dialog object of |hwnd|; null for a window that is not one of these dialogs.
  static CTPageDlgBase* FromHandlePermanent(HWND hwnd);
  // A message of this dialog or of one of its controls, offered before it is dispatched (the
  // application's PreTranslateMessage); TRUE when taken. The base takes nothing.
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  HWND GetDlgItem(int id) const;
  // A child window's rectangle in this dialog's client coordinates.
  RECT GetChildRect(HWND hChild) const;
  RECT GetItemRect(int id) const { return GetChildRect(GetDlgItem(id)); }
  CString GetDlgItemText(int id) const;
  void SetDlgItemText(int id, const CString& text);
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

  void SetBackgroundColor(COLORREF color);
  void SetTextColor(COLORREF color) { m_clrText = color; }
  COLORREF GetBackgroundColor() const { return m_clrBackground; }
  COLORREF GetTextColor() const { return m_clrText; }
  // FALSE: the dialog does not fill its background on WM_ERASEBKGND (OnPaint does it).
  void SetEraseBackground(BOOL bErase) { m_bEraseBackground = bErase; }

  BOOL SaveSnapshot(const std::filesystem::path& file) const;

  HWND m_hWnd = nullptr;

 protected:
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(BOOL bSaveAndValidate) { (void)bSaveAndValidate; }
  // A command from a control or menu; TRUE when handled.
  virtual BOOL OnCommand(int nID, int nCode);
  virtual BOOL OnNotify(NMHDR* pNMHDR, LRESULT* pResult);
  // Default: the client area in the background colour.
  virtual void OnPaint(CDC* pDC);
  virtual HBRUSH OnCtlColor(CDC* pDC, HWND hControl, UINT nCtlColor);
  virtual BOOL OnDrawItem(int nID, DRAWITEMSTRUCT* pDIS);
  virtual void OnSize(int cx, int cy);
  virtual void OnDestroy() {}
  virtual void OnOK();
  virtual void OnCancel();
  // Any other message; TRUE with *pResult when handled.
  virtual BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

  UINT m_nIDTemplate;
  HWND m_hParent;
  COLORREF m_clrBackground;
  COLORREF m_clrText;
  BOOL m_bEraseBackground = TRUE;
  CBrush m_brBackground;

 private:
  static INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
};

// Stands in for MFC's CWnd as the dialog programs use it for controls: a wrapper of a window
// handle that does not own the window (controls die with their dialog), with the handful of
// calls made on controls. SubclassDlgItem attaches the wrapper to a dialog's control and, for a
// class that overrides WindowProc, routes the control's messages through it. Not provided: the
// permanent handle map, message maps, creation of windows.
#pragma once

#include <functional>

#include "Platform/Gdi/WindowPainting.h"
#include "Platform/Win32/CString.h"
#include "Platform/Win32/WinUser.h"

class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }
  // Attaches to control |id| of |hParent|; messages of the control reach WindowProc first.
  BOOL SubclassDlgItem(UINT id, HWND hParent);
  BOOL Attach(HWND hwnd);
  HWND Detach();

  void SetWindowText(const CString& text);
  CString GetWindowText() const;
  BOOL ShowWindow(int command);
  BOOL EnableWindow(BOOL enable);
  BOOL IsWindowEnabled() const;
  BOOL IsWindowVisible() const;
  void SetFont(HFONT font) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }
  HFONT GetFont() const { return m_hFont; }
  void GetClientRect(RECT* rect) const;
  void GetWindowRect(RECT* rect) const;
  BOOL MoveWindow(const RECT& rect, BOOL repaint = TRUE);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void Invalidate(BOOL erase = TRUE) const { ::InvalidateRect(m_hWnd, nullptr, erase); }
  int GetDlgCtrlID() const;

  // The wrapper subclassing |hwnd|; null when there is none.
  static CWnd* FromHandlePermanent(HWND hwnd);
  // A message the parent received for this control (owner drawing, item deletion, control
  // colours), offered to the control first as MFC reflects it; TRUE with *pResult when handled.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

  HWND m_hWnd = nullptr;

 protected:
  // The control's messages; the default passes them to the window's own procedure.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);
  // Answers WM_PAINT by drawing the client area with |paint| between BeginPaint and EndPaint.
  LRESULT PaintClient(const std::function<void(class CDC& dc, const RECT& client)>& paint);
  // Called from WindowProc for WM_PAINT by classes that draw themselves.
  HFONT m_hFont = nullptr;

 private:
  static LRESULT SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  WNDPROC m_oldProc = nullptr;
};

class CStatic : public CWnd {};
class CButton : public CWnd {};

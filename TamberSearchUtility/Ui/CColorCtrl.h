// CColorCtrl<CStatic>: a static control with its own text and background colours (or patterns),
// optionally blinking between two phases on a timer. Colour values: CLR_NONE_VALUE means "the
// control's default", kSysColorFlag + n the system colour n, anything else an RGB colour. The
// control answers its parent's control-colour request itself (reflected), so the owner only sets
// the members. The user-interface thread only.
#pragma once

#include "Platform/AFX/CDC.h"
#include "Platform/AFX/CWnd.h"

constexpr COLORREF CLR_NONE_VALUE = 0xFF000000;
constexpr COLORREF CLR_SYS_FLAG = 0x80000000;

template <class BASE>
class CColorCtrl : public BASE {
 public:
  // Starts the blink timer when something blinks (the control exists).
  void StartBlinking();
  // The brush for a control-colour request of kind |nCtlColor|, null for the default handling.
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  // One blink step (the timer's tick).
  void OnBlinkTimer();
  int GetBlinkPhase() const { return m_nBlinkPhase; }

  UINT_PTR m_nTimerID = 0;
  int m_nBlinkPhase = 0;
  UINT m_nBlinkPeriod = 1000;
  BOOL m_bBlinkText = FALSE;
  BOOL m_bBlinkBkgnd = FALSE;
  BOOL m_bSolidColors = FALSE;
  BOOL m_bOpaque = FALSE;
  COLORREF m_crText = CLR_NONE_VALUE;
  COLORREF m_crBlinkText[2] = {CLR_NONE_VALUE, CLR_NONE_VALUE};
  COLORREF m_crBkgnd = CLR_NONE_VALUE;
  CBitmap m_bmpBkgnd;
  COLORREF m_crBlinkBkgnd[2] = {CLR_NONE_VALUE, CLR_NONE_VALUE};
  CBitmap m_bmpBlinkBkgnd[2];

  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CBrush m_brush;
};

using CColorStatic = CColorCtrl<CStatic>;

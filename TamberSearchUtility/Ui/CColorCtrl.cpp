/*
 * Answers a control's reflected colour request with text colour, background mode and a brush,
 * taken from the public members at the moment of the request. The blink timer only flips the phase
 * and invalidates the control; the repaint then asks again and gets the other phase's values.
 */
#include "TamberSearchUtility/Ui/CColorCtrl.h"

#include "Platform/Win32/Timers.h"

namespace {

COLORREF Resolve(COLORREF value) {
  // Must come first: CLR_NONE_VALUE (0xFF000000) also has the CLR_SYS_FLAG bit set and would
  // otherwise be read as system colour 0.
  if (value == CLR_NONE_VALUE) return value;
  // For example, 0x8000000F gives system colour 15.
  if (value & CLR_SYS_FLAG) return GetSysColor(static_cast<int>(value & 0xFF));
  return value & 0x00FFFFFF;
}

}  // namespace

template <class BASE>
void CColorCtrl<BASE>::StartBlinking() {
  // The test for 0 keeps a second call from setting the timer again.
  if (m_nTimerID == 0 && (m_bBlinkText || m_bBlinkBkgnd) && this->m_hWnd != nullptr) {
    m_nTimerID = SetTimer(this->m_hWnd, 1, m_nBlinkPeriod, nullptr);
  }
}

template <class BASE>
void CColorCtrl<BASE>::OnBlinkTimer() {
  if (!(m_bBlinkText || m_bBlinkBkgnd)) return;
  m_nBlinkPhase = 1 - m_nBlinkPhase;
  this->Invalidate(TRUE);
}

template <class BASE>
HBRUSH CColorCtrl<BASE>::CtlColor(CDC* pDC, UINT nCtlColor) {
  COLORREF text = Resolve(m_bBlinkText ? m_crBlinkText[m_nBlinkPhase] : m_crText);
  COLORREF back = Resolve(m_bBlinkBkgnd ? m_crBlinkBkgnd[m_nBlinkPhase] : m_crBkgnd);
  CBitmap& pattern = m_bBlinkBkgnd ? m_bmpBlinkBkgnd[m_nBlinkPhase] : m_bmpBkgnd;
  const bool hasPattern = pattern.GetSafeHandle() != nullptr;
  // With nothing set, null makes OnChildNotify return FALSE; from here on, a missing colour is
  // filled with a system default.
  if (text == CLR_NONE_VALUE && back == CLR_NONE_VALUE && !hasPattern) return nullptr;
  if (back == CLR_NONE_VALUE) {
    switch (nCtlColor) {
      case CTLCOLOR_EDIT:
      case CTLCOLOR_LISTBOX:
        back = GetSysColor(COLOR_WINDOW);
        break;
      case CTLCOLOR_SCROLLBAR:
        return nullptr;
      default:
        back = GetSysColor(COLOR_BTNFACE);
        break;
    }
  }
  if (text == CLR_NONE_VALUE) {
    text = GetSysColor(nCtlColor == CTLCOLOR_BTN ? COLOR_BTNTEXT : COLOR_WINDOWTEXT);
  }
  if (m_bSolidColors) {
    text = pDC->GetNearestColor(text);
    back = pDC->GetNearestColor(back);
  }
  if (m_bOpaque) {
    pDC->SetBkMode(OPAQUE);
  } else if (!m_bSolidColors) {
    pDC->SetBkMode(TRANSPARENT);
  } else {
    pDC->SetBkMode(hasPattern ? TRANSPARENT : OPAQUE);
  }
  pDC->SetTextColor(text);
  pDC->SetBkColor(back);
  // The brush handed out last time is replaced here; the control keeps ownership, so whoever gets
  // the handle must not delete it.
  m_brush.DeleteObject();
  if (hasPattern) {
    m_brush.CreatePatternBrush(&pattern);
  } else {
    m_brush.CreateSolidBrush(back);
  }
  return static_cast<HBRUSH>(m_brush.GetSafeHandle());
}

template <class BASE>
BOOL CColorCtrl<BASE>::OnChildNotify(UINT message, WPARAM wParam, LPARAM, LRESULT* pResult) {
  if (message < WM_CTLCOLORMSGBOX || message > WM_CTLCOLORSTATIC) return FALSE;
  CDC dc;
  dc.Attach(reinterpret_cast<HDC>(wParam));
  // The messages are numbered in the order of the CTLCOLOR_ values: WM_CTLCOLORSTATIC (0x138) less
  // 0x132 is 6, CTLCOLOR_STATIC.
  HBRUSH brush = CtlColor(&dc, message - WM_CTLCOLORMSGBOX);
  // The context belongs to the sender of the message, so the wrapper must let go of it before its
  // destructor runs.
  dc.Detach();
  if (brush == nullptr) return FALSE;  // the parent's handling applies
  *pResult = reinterpret_cast<LRESULT>(brush);
  return TRUE;
}

template <class BASE>
LRESULT CColorCtrl<BASE>::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == m_nTimerID && m_nTimerID != 0) {
    OnBlinkTimer();
    return 0;
  }
  if (message == WM_DESTROY) {
    if (m_nTimerID != 0) KillTimer(this->m_hWnd, m_nTimerID);
    m_nTimerID = 0;
    m_nBlinkPhase = 0;
  }
  return this->Default(message, wParam, lParam);
}

// The template bodies are in this source file, so another BASE needs its own instantiation line
// here.
template class CColorCtrl<CStatic>;

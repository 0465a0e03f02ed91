// Stands in for the buttons of TamberAFX: CBCGButton (a flat button with a face colour and a
// caption, beside a picture from an image list chosen by state; a button without a caption shows
// only its picture; hot while the mouse is over it, from WM_MOUSEMOVE to WM_MOUSELEAVE) and
// CButtonST / CXPStyleButtonST (a button with an
// icon beside its text, flat or raised, drawn in the visual style of a CThemeHelperST), plus
// CThemeHelperST itself and CAccessibility, which reports the high-contrast setting. The buttons
// draw themselves when their window paints; clicks reach the parent as for any button.
#pragma once

#include <array>

#include "Platform/AFX/CDC.h"
#include "Platform/AFX/CWnd.h"

class CThemeHelperST {
 public:
  BOOL IsAppThemed() const { return !HighContrastOn(); }
};

class CAccessibility {
 public:
  // Reads the system's setting; TRUE when high contrast is on.
  BOOL Initialize() {
    m_bHighContrast = HighContrastOn();
    return m_bHighContrast;
  }
  BOOL IsHighContrast() const { return m_bHighContrast; }

 private:
  BOOL m_bHighContrast = FALSE;
};

class CBCGButton : public CButton {
 public:
  enum FlatStyle {
    BUTTONSTYLE_3D = 0,
    BUTTONSTYLE_FLAT = 1,
    BUTTONSTYLE_SEMIFLAT = 2,
    BUTTONSTYLE_NOBORDERS = 3
  };
  enum ImageAlign { ALIGN_LEFT = 0, ALIGN_RIGHT = 1, ALIGN_CENTER = 2 };

  // Pictures for the states normal, hot, disabled and pressed: indexes into |hImages|.
  void SetImageList(HIMAGELIST hImages) { m_hImages = hImages; }
  void SetImagelistOrder(int normal, int hot, int disabled, int pressed) {
    m_order = {normal, hot, disabled, pressed};
  }
  void SetFaceColor(COLORREF color) { m_clrFace = color; }
  // The face while the button is hot.
  void SetFaceColorHot(COLORREF color) { m_clrFaceHot = color; }
  COLORREF GetFaceColor() const { return m_clrFace; }
  COLORREF GetFaceColorHot() const { return m_clrFaceHot; }
  // The caption's colour, and its colour while the button is hot (black unless set).
  void SetTextColor(COLORREF color) { m_clrText = color; }
  void SetTextColorHot(COLORREF color) { m_clrTextHot = color; }
  COLORREF GetTextColor() const { return m_clrText; }
  COLORREF GetTextColorHot() const { return m_clrTextHot; }
  BOOL IsHot() const { return m_bHot; }
  void SetHandCursor(BOOL bHand) { m_bHandCursor = bHand; }
  void SetMouseCursorHand() { m_bHandCursor = TRUE; }
  BOOL HasHandCursor() const { return m_bHandCursor; }
  // Margins at 96 dots per inch (they grow with the screen): between the edge and the picture
  // and between the picture and the caption (horizontal); above and below the picture and the
  // caption (vertical); and the extra height a button sized to its picture would take.
  void SetHorzMargin(int nMargin) { m_nHorzMargin = nMargin; }
  void SetVerticalMargin(int nMargin) { m_nVerticalMargin = nMargin; }
  void SetVertMargin(int nMargin) { m_nVertMargin = nMargin; }
  int GetHorzMargin() const { return m_nHorzMargin; }
  int GetVerticalMargin() const { return m_nVerticalMargin; }
  int GetVertMargin() const { return m_nVertMargin; }
  BOOL HasImages() const { return m_hImages != nullptr; }
  // The picture index the button shows now.
  int CurrentImage() const;

  int m_nFlatStyle = BUTTONSTYLE_3D;
  BOOL m_bRighImage = FALSE;
  int m_nAlignStyle = ALIGN_CENTER;
  // The face is not filled unless the button is hot, so that its parent shows through (in high
  // contrast the system's face is always filled).
  BOOL m_bTransparent = FALSE;
  // A dotted frame inside the edge while the button has the focus.
  BOOL m_bDrawFocus = TRUE;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual void Paint(CDC& dc, const RECT& client);

  HIMAGELIST m_hImages = nullptr;
  std::array<int, 4> m_order{0, 0, 0, 0};
  COLORREF m_clrFace = RGB(225, 225, 225);
  COLORREF m_clrFaceHot = RGB(225, 225, 225);
  COLORREF m_clrText = RGB(0, 0, 0);
  COLORREF m_clrTextHot = RGB(0, 0, 0);
  BOOL m_bHandCursor = FALSE;
  BOOL m_bPressed = FALSE;
  BOOL m_bHot = FALSE;
  int m_nHorzMargin = 4;
  int m_nVerticalMargin = 2;
  int m_nVertMargin = 0;
};

class CButtonST : public CBCGButton {
 public:
  ~CButtonST() override;
  // The picture |nIconId| of the resource library beside the text; 0 for none.
  void SetIcon(int nIconId);
  void SetFlat(BOOL bFlat) { m_bFlat = bFlat; }
  void SetThemeHelper(CThemeHelperST* pHelper) { m_pTheme = pHelper; }
  BOOL HasIcon() const { return m_hIcon != nullptr; }

 protected:
  void Paint(CDC& dc, const RECT& client) override;

  HBITMAP m_hIcon = nullptr;
  BOOL m_bFlat = TRUE;
  CThemeHelperST* m_pTheme = nullptr;
};

class CXPStyleButtonST : public CButtonST {};

// The theme's colour keys in the order the theme file is read, with each key's default and its
// colour in high contrast: the one table of the program's palette. A default of SysColor(n) is
// the system colour n at start-up. clrDlgCollapseTextAlign (a boolean) and HomePageBorder_Arc (a
// number) are kept outside the colour table.
#pragma once

#include <array>

#include "Platform/Gdi/WinGdi.h"

namespace theme {

constexpr COLORREF kSysColorFlag = 0x80000000;
constexpr COLORREF SysColor(int index) { return kSysColorFlag | static_cast<COLORREF>(index); }

struct ColorKey {
  const char16_t* name;
  COLORREF normal;
  int highContrast;  // system colour index
};

// Index of each colour in the table.
enum Color {
  clrDlgBkSub,
  clrDlgBk,
  clrDlgText,
  clrBtnBk,
  clrBtnBkHot,
  clrTitleTextFill,
  clrTitleText,
  clrTitleTextSchedaule,
  clrTitleTextPref,
  clrTitleBorder,
  clrTitleGradiant1,
  clrTitleGradiant2,
  clrLineHi,
  clrLineText,
  clrTitleMainText,
  clrTitleSubGradiant1,
  clrTitleSubGradiant2,
  clrDlgBkPref,
  clrProgressGrad1,
  clrProgressGrad2,
  clrProgressText,
  clrProgressTextOn,
  clrDlgMonitorBk,
  clrDlgCollapseBk,
  clrDlgCollapseText,
  clrDlgCollapseSep,
  clrDlgCollapseSep1,
  clrDlgCollapseTextSelected,
  clrTPagesStatusBar,
  clrBtnHelpText,
  clrHomePageText,
  clrUrgentNote,
  clrDlgBtnFace,
  clrDlgBtnFaceHot,
  clrDlgBtnTextHot,
  clrDlgBtnText,
  clrDlgBtnDisableText,
  clrDlgBtnDisableFace,
  clrDlgBtnMonitorText,
  clrDlgBtnMonitorTextHot,
  clrDlgBtnMonitorbkHot,
  clrDlgBtnMonitorbk,
  clrLinkColor,
  clrDlgStatusBG,
  clrDlgStatusText,
  clrDlgStatusBorder,
  clrListBoxText,
  clrListBoxBG,
  clrListBoxHighlite,
  clrListBoxHighliteText,
  clrListBoxHighliteBorder,
  clrHomePageBorder,
  clrMsgBoxHeaderStartBK,
  clrMsgBoxHeaderEndBK,
  clrMsgBoxHeaderBK,
  clrMsgBoxControlBK,
  kColorCount
};

// clrDlgCollapseTextAlign is read after clrDlgCollapseSep1, HomePageBorder_Arc after
// clrHomePageBorder.
constexpr Color kBoolAfter = clrDlgCollapseSep1;
constexpr Color kArcAfter = clrHomePageBorder;

extern const std::array<ColorKey, kColorCount> kColorKeys;

}  // namespace theme

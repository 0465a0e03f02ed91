// Stands in for the standard controls of the dialogs: static texts, edit boxes (typing limit,
// password style, read-only), push buttons, check boxes, radio buttons (with their group), combo
// boxes, list boxes (owner-drawn too), report list views (columns, items with texts and data,
// selection), tree views (with check boxes), date-time pickers, month calendars, progress bars,
// tab controls and animation controls; every control keeps its font (WindowFonts.h). Each control
// keeps its state with its window and answers the messages of CommCtrl.h; changes a user makes
// (through a script, UiScript.h) reach the parent as WM_COMMAND and WM_NOTIFY as they would on
// Windows. ControlPainter.h draws them.
#pragma once

#include "Platform/Win32/WinUser.h"

namespace platform::ui {

// Registers the control classes once per process; every dialog call makes sure of it.
void RegisterControlClasses();

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TreeViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DateTimePickerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MonthCalendarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TabControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT AnimateProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// WM_COMMAND to the control's parent with the control's id and |code|.
void NotifyParent(HWND control, WORD code);
// WM_NOTIFY to the control's parent, |header| (the head of a larger notification) filled in with
// the control, its id and |code|. The parent's answer; 0 when the control has none.
LRESULT SendNotify(HWND control, UINT code, NMHDR& header);

}  // namespace platform::ui

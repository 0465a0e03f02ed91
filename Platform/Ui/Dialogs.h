// Stands in for the dialog manager: modal dialogs from the templates of a resource library
// (DialogBoxParamW, EndDialog, also from another thread), modeless ones (CreateDialogParamW),
// the default dialog procedure (the close box and Escape become IDCANCEL, Enter the default
// button, DWLP_MSGRESULT carries a handled message's result), and the dialog-item helpers. A
// modal dialog runs its own message loop on the calling thread, which offers each message to the
// thread's message filters (CallMsgFilterW, MSGF_DIALOGBOX) before the dialog manager; the user
// is the script of UiScript.h. Templates are in dialog units, turned into pixels by the dialog
// font (DialogUnits.h), which every control of a template gets with WM_SETFONT. Not provided:
// keyboard navigation between controls.
#pragma once

#include "Platform/Ui/DialogUnits.h"
#include "Platform/Win32/WinUser.h"

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// The value given to EndDialog; -1 when the template or the resource module is missing.
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM initParam);
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM initParam);
// Marks the dialog ended with |result| and wakes its loop; any thread may call it. FALSE for a
// window that is not a dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Escape, Enter and F1 (WM_HELP, lParam 0) of a key message for |dialog| or its controls; TRUE
// when it was one.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg);

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int maxCount);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);

namespace platform::ui {
// Ends every modal dialog that runs now, on any thread, as a quit of its thread would (its cancel
// result), and from then on every modal dialog ends as soon as it is shown: what a program that
// is shutting down on a signal does for the user who is no longer there. Any thread may call it.
void EndEveryDialog();
}  // namespace platform::ui

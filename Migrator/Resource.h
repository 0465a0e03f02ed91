// Identifiers of the converter's dialogs, controls, texts and private messages. The templates
// and texts live in the resource library "MigratorRes" beside the program.
#pragma once

#include "Platform/Win32/WinUser.h"

// Dialog templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_MIGRATOR_DIALOG = 102;
inline constexpr int IDD_ENCRYPTION_PASSWORD = 130;

// Controls of the main dialog.
inline constexpr int IDC_EDIT_ARCHIVE_V1 = 1000;
inline constexpr int IDC_EDIT_ARCHIVE_V25 = 1001;
inline constexpr int IDC_BUTTON_CONVERT = 1002;
inline constexpr int IDC_PROGRESS = 1003;
// Controls of the password prompt.
inline constexpr int IDC_EDIT_HINT = 1005;
inline constexpr int IDC_EDIT_DATE = 1006;
inline constexpr int IDC_BUTTON_IGNORE = 1008;
inline constexpr int IDC_EDIT_PASSWORD = 1010;

// The about box's item in the system menu.
inline constexpr UINT IDM_ABOUTBOX = 0x0010;

// Texts of the string table.
inline constexpr UINT IDS_ABOUTBOX = 101;
inline constexpr UINT IDS_TARGET_NOT_EMPTY = 102;
inline constexpr UINT IDS_SET_PASSWORD_FAILED = 103;
inline constexpr UINT IDS_INDEX_FAILED = 104;
inline constexpr UINT IDS_CONFIRM_CANCEL = 105;
inline constexpr UINT IDS_CONVERSION_FAILED = 106;
inline constexpr UINT IDS_CONVERSION_DONE = 107;
inline constexpr UINT IDS_CONFIRM_IGNORE = 108;
inline constexpr UINT IDS_NO_DATA = 109;
inline constexpr UINT IDS_SOURCE_EMPTY = 110;
inline constexpr UINT IDS_ROWS_NOT_CONVERTED = 111;
inline constexpr UINT IDS_APP_TITLE = 112;
inline constexpr UINT IDS_NO_ARCHIVE_KEY = 113;
inline constexpr UINT IDS_NOTHING_CONVERTED = 114;
inline constexpr UINT IDS_STAGING_NOT_MADE = 115;
inline constexpr UINT IDS_STAGING_NOT_OURS = 116;
inline constexpr UINT IDS_OUTPUT_NOT_OPENED = 117;
inline constexpr UINT IDS_NOT_PUBLISHED = 118;
inline constexpr UINT IDS_DISK_FULL = 119;

// The worker's progress report to the dialog: wParam = percent done, lParam 0.
inline constexpr UINT WM_CONVERSION_PROGRESS = WM_USER + 101;
// The worker's changes of the dialog's state (wParam one of CMigratorDlg's states), handled on
// the dialog's thread so that only that thread touches its controls.
inline constexpr UINT WM_CONVERSION_STATE = WM_USER + 102;

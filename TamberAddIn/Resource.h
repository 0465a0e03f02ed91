// The ids of the add-in's resources in its resource library TamberAddInRes (string table, dialog
// templates, bitmaps) and of the controls its dialogs use. The one list the dialogs and their
// tests share: an id is written down here and nowhere else.
#pragma once

#include "Platform/Win32/WinTypes.h"

// Strings.
inline constexpr UINT IDS_DB_ERROR_NOTICE = 201;
// The list is not in numeric order (380 comes after 401, 283 after 382), so the number of a new
// string has to be checked against the whole IDS list: two names with one number would load the
// same text.
inline constexpr UINT IDS_INDEX_ERROR_NOTICE = 203;
inline constexpr UINT IDS_MAIL_STORE_ERROR_NOTICE = 361;
inline constexpr UINT IDS_UNSAVED_MARK_NOTICE = 362;
inline constexpr UINT IDS_UNSAVED_MARK_STORE_FULL = 363;
inline constexpr UINT IDS_UNSAVED_MARK_ACCESS_DENIED = 364;
inline constexpr UINT IDS_UNSAVED_MARK_GONE = 365;
inline constexpr UINT IDS_UNSAVED_MARK_REFUSED = 366;
inline constexpr UINT IDS_UNMARKED_NOT_ARCHIVED = 367;
// A batch whose journal could not be written: it was not stored, and the run ended.
inline constexpr UINT IDS_BATCH_JOURNAL_NOT_WRITTEN = 401;
// A batch journal the run's start could not use.
inline constexpr UINT IDS_BATCH_JOURNAL_NOT_FOLLOWED = 380;
inline constexpr UINT IDS_BATCH_JOURNAL_SET_ASIDE = 381;
inline constexpr UINT IDS_BATCH_JOURNAL_NOT_SET_ASIDE = 382;
inline constexpr UINT IDS_STATUS_ERROR_CAPTION = 283;
// Startup.cpp has a constant of its own with this name and number, for the title of the
// cut-off-move message and of the conversion question, so a new number has to be set in both
// places.
inline constexpr UINT IDS_MESSAGE_CAPTION = 284;
inline constexpr UINT IDS_ARCHIVE_KEY_NOT_STORED = 296;
// Why a run cannot use the archive key; nothing was archived.
inline constexpr UINT IDS_SECURED_WITHOUT_PASSCODE = 352;
// Windows keeps strings in blocks of 16, and block 23 holds exactly 352 to 367 (353 / 16 = 22,
// plus 1). A number in the block that has no text is an empty entry, for which LoadString returns
// 0.
inline constexpr UINT IDS_PASSCODE_DOES_NOT_OPEN_KEY = 353;
inline constexpr UINT IDS_KEY_MISSING_BESIDE_SECURED_ROWS = 354;
inline constexpr UINT IDS_KEY_FILE_UNREADABLE = 355;
inline constexpr UINT IDS_RESTORED_FOLDER_NAME = 304;
inline constexpr UINT IDS_RESTORED_FOLDER_COMMENT = 305;
// OfferConversion loads this question as IDS_CONVERT_EARLIER_ARCHIVE, also 300, in Startup.cpp;
// the two numbers must stay equal.
inline constexpr UINT IDS_OFFER_CONVERSION = 300;
inline constexpr UINT IDS_LOCATION_PICKER_TITLE = 134;
inline constexpr UINT IDS_LOCATION_EMPTY = 110;
inline constexpr UINT IDS_LOCATION_DRIVE_ROOT = 301;
inline constexpr UINT IDS_LOCATION_RELATIVE = 299;
inline constexpr UINT IDS_LOCATION_CURRENT_FOLDER = 162;
inline constexpr UINT IDS_LOCATION_NOT_EMPTY = 183;
inline constexpr UINT IDS_MOVE_WHILE_ARCHIVING = 211;
inline constexpr UINT IDS_LOCATION_NOT_USABLE = 370;
inline constexpr UINT IDS_MOVE_FAILED = 371;
inline constexpr UINT IDS_MOVE_FAILED_SPLIT = 372;
// FinishArchiveMove fills this text by position: old folder, new folder, old folder again.
// Startup.cpp repeats the numbers 373 to 375 and 377 to 379 in its own constants, so a change here
// has to be made there too.
inline constexpr UINT IDS_CUT_MOVE_UNDONE = 373;
// Filled with the old folder, the new one and the new one again; the third value is what differs
// from 373, so the two texts cannot be swapped.
inline constexpr UINT IDS_CUT_MOVE_FINISHED = 374;
// Text of the default branch in FinishArchiveMove: old folder, new folder, system error text.
// Outcome::Failed, which ends there, also sets m_bArchiveSplit, and OpenArchiveIndex then creates
// no index.
inline constexpr UINT IDS_CUT_MOVE_SPLIT = 375;
inline constexpr UINT IDS_MOVE_UNFINISHED = 376;
// For a move record set aside with a non-zero dwError. Four values in this order: journal path,
// error text, path it was set aside to, archive location.
inline constexpr UINT IDS_MOVE_RECORD_UNREADABLE = 377;
// For a move record set aside with dwError 0. There is no error text to show, so five values
// follow another order than in 377: journal path, old folder, new folder, set-aside path, archive
// location.
inline constexpr UINT IDS_MOVE_RECORD_NOT_THERE = 378;
// Five values: old folder, new folder, missing files, journal path, archive location. Each missing
// file is preceded by a line break, so the list starts on a new line by itself.
inline constexpr UINT IDS_CUT_MOVE_FILES_MISSING = 379;
inline constexpr UINT IDS_PASSWORD_EMPTY = 195;
inline constexpr UINT IDS_PASSWORD_WRONG = 196;
// IDB_TIMELINE_MASK is 294 as well. Windows finds a resource by its type and number together, so a
// string and a bitmap may share a number; only ids of the same kind must differ.
inline constexpr UINT IDS_FOLDER_IN_LIST = 294;
inline constexpr UINT IDS_STATUS_ARCHIVING = 241;
inline constexpr UINT IDS_STATUS_READY = 242;
inline constexpr UINT IDS_STATUS_PAUSED = 276;
// The Status button while a run waits for another profile's run on the same archive.
inline constexpr UINT IDS_STATUS_WAITING_FOR_ARCHIVE = 400;
inline constexpr UINT IDS_STATUS_TIP = 247;
inline constexpr UINT IDS_ARCHIVING_POPUP = 254;
inline constexpr UINT IDS_ARCHIVE_NOW = 255;
inline constexpr UINT IDS_ARCHIVE_NOW_TIP = 256;
inline constexpr UINT IDS_AUTO_ARCHIVE = 257;
inline constexpr UINT IDS_AUTO_ARCHIVE_TIP = 258;
inline constexpr UINT IDS_PAUSE = 243;
// A tip's number cannot be computed from its command's: 255 goes with 256, but 243 with 245. Name
// both ids.
inline constexpr UINT IDS_PAUSE_TIP = 245;
inline constexpr UINT IDS_OPTIONS = 248;
inline constexpr UINT IDS_OPTIONS_TIP = 249;
inline constexpr UINT IDS_SEARCH = 250;
inline constexpr UINT IDS_SEARCH_TIP = 251;
inline constexpr UINT IDS_TIMELINE = 252;
inline constexpr UINT IDS_TIMELINE_TIP = 253;
inline constexpr UINT IDS_HELP_POPUP = 259;
inline constexpr UINT IDS_CONTENTS = 260;
inline constexpr UINT IDS_CONTENTS_TIP = 261;
inline constexpr UINT IDS_ABOUT = 262;
inline constexpr UINT IDS_ABOUT_TIP = 263;
inline constexpr UINT IDS_SUPPORT = 266;
inline constexpr UINT IDS_SUPPORT_TIP = 267;
inline constexpr UINT IDS_ABOUT_TEXT = 277;
// StartSearch shows this for the timeline as well as for a search, when the start returns 32 or
// less: 2 brings the message, 33 does not. SearchLaunch.cpp repeats the number 198.
inline constexpr UINT IDS_SEARCH_NOT_STARTED = 198;
inline constexpr UINT IDS_OPTIONS_CAPTION = 144;
inline constexpr UINT IDS_LOCATION_PAGE_TITLE = 136;
inline constexpr UINT IDS_FOLDERS_PAGE_TITLE = 139;
inline constexpr UINT IDS_DATES_PAGE_TITLE = 141;
inline constexpr UINT IDS_JUNK_PAGE_TITLE = 273;
inline constexpr UINT IDS_SECURITY_PAGE_TITLE = 154;
inline constexpr UINT IDS_PASSCODE_MISSING = 113;
inline constexpr UINT IDS_ENTRIES_DIFFER = 191;
inline constexpr UINT IDS_PASSCODE_TOO_SHORT = 287;
inline constexpr UINT IDS_PASSCODE_TOO_LONG = 288;
inline constexpr UINT IDS_SECRET_TOO_MANY_BYTES = 330;
inline constexpr UINT IDS_PASSCODE_DOES_NOT_OPEN = 297;
inline constexpr UINT IDS_NO_SPACE_ALL_FOLDERS = 179;
inline constexpr UINT IDS_MAYBE_NO_SPACE_OPTIONS = 217;
inline constexpr UINT IDS_MAYBE_NO_SPACE_WIZARD = 278;
inline constexpr UINT IDS_DATES_REVERSED_OPTIONS = 143;
inline constexpr UINT IDS_DATES_REVERSED_WIZARD = 132;
inline constexpr UINT IDS_DELETION_WITHIN_A_YEAR = 289;
inline constexpr UINT IDS_DELETE_ARCHIVED_DATA = 158;
inline constexpr UINT IDS_DELETE_WHILE_ARCHIVING = 220;
inline constexpr UINT IDS_DELETION_FAILED = 280;
inline constexpr UINT IDS_DELETION_DONE = 282;
inline constexpr UINT IDS_ACCESS_PASSWORD_MISSING = 168;
inline constexpr UINT IDS_WIZARD_CAPTION = 108;
inline constexpr UINT IDS_WIZARD_LOCATION_HEADER = 115;
inline constexpr UINT IDS_WIZARD_LOCATION_SUBTITLE = 118;
inline constexpr UINT IDS_WIZARD_PICKER_TITLE = 107;
inline constexpr UINT IDS_WIZARD_LOCATION_EMPTY = 103;
inline constexpr UINT IDS_WIZARD_LOCATION_RELATIVE = 303;
inline constexpr UINT IDS_WIZARD_PASSCODE_MISSING = 105;
inline constexpr UINT IDS_WIZARD_FOLDERS_HEADER = 121;
inline constexpr UINT IDS_WIZARD_FOLDERS_SUBTITLE = 124;
inline constexpr UINT IDS_WIZARD_DATES_HEADER = 126;
inline constexpr UINT IDS_WIZARD_DATES_SUBTITLE = 128;
inline constexpr UINT IDS_WIZARD_JUNK_HEADER = 274;
inline constexpr UINT IDS_WIZARD_JUNK_SUBTITLE = 275;
inline constexpr UINT IDS_WIZARD_ACCESS_HEADER = 155;
inline constexpr UINT IDS_WIZARD_ACCESS_SUBTITLE = 156;
inline constexpr UINT IDS_DB_NOT_READABLE = 236;
inline constexpr UINT IDS_STATUS_PLACEHOLDER = 240;

// Dialog templates.
inline constexpr int IDD_ARCHIVE_LOCATION = 137;
inline constexpr int IDD_QUERY_PASSWORD = 159;
inline constexpr int IDD_FOLDER_NAME = 323;
inline constexpr int IDD_ABOUT = 100;
inline constexpr int IDD_OPTIONS_LOCATION = 122;
inline constexpr int IDD_OPTIONS_FOLDERS = 129;
inline constexpr int IDD_OPTIONS_DATES = 125;
// Close to the control ids below, but templates and controls are looked up separately, so the two
// ranges may even overlap.
inline constexpr int IDD_OPTIONS_JUNK = 1195;
inline constexpr int IDD_OPTIONS_SECURITY = 131;
inline constexpr int IDD_CONFIRM_PASSCODE = 161;
inline constexpr int IDD_WIZARD_WELCOME = 117;
inline constexpr int IDD_WIZARD_LOCATION = 111;
inline constexpr int IDD_WIZARD_FOLDERS = 116;
inline constexpr int IDD_WIZARD_DATES = 119;
inline constexpr int IDD_WIZARD_JUNK = 1196;
inline constexpr int IDD_WIZARD_ACCESS_PASSWORD = 133;
// The same value as the standard button id IDHELP, without conflict, because this one names a
// template and not a control.
inline constexpr int IDD_WIZARD_FINISH = 9;
inline constexpr int IDD_STATUS = 146;
inline constexpr int IDD_PAUSE_WARNING = 317;
inline constexpr int IDD_WAIT = 320;
inline constexpr int IDD_JUNK_FOLDERS = 322;

// Bitmaps.
inline constexpr int IDB_STATUS_AUTOMATIC = 289;
inline constexpr int IDB_STATUS_ARCHIVING = 288;
inline constexpr int IDB_STATUS_PAUSED = 287;
inline constexpr int IDB_STATUS_ERROR = 290;
inline constexpr int IDB_STATUS_MASK = 278;
inline constexpr int IDB_STATUS_ERROR_MASK = 302;
inline constexpr int IDB_OPTIONS = 279;
inline constexpr int IDB_OPTIONS_MASK = 280;
inline constexpr int IDB_SEARCH = 281;
inline constexpr int IDB_SEARCH_MASK = 282;
inline constexpr int IDB_TIMELINE = 283;
// Not the picture's number plus one, as in 279 and 280 or 281 and 282: 284 is not used for it.
inline constexpr int IDB_TIMELINE_MASK = 294;
inline constexpr int IDB_ARCHIVING_ITEMS = 308;
inline constexpr int IDB_ARCHIVING_ITEMS_MASK = 309;
inline constexpr int IDB_WIZARD_WATERMARK = 101;
inline constexpr int IDB_WIZARD_HEADER = 106;

// Controls of the dialogs.
inline constexpr int IDC_ACCESS_PASSWORD = 1006;
// A control id has to match the dialog's template and be unique only within that dialog.
// WM_COMMAND carries it in 16 bits, so it must stay below 65536; ids from 1006 up also keep clear
// of IDOK (1) and IDCANCEL (2).
inline constexpr int IDC_JUNK_ADD = 1205;
inline constexpr int IDC_DONT_SHOW_AGAIN = 1208;
inline constexpr int IDC_JUNK_LIST = 1223;
inline constexpr int IDC_JUNK_REMOVE = 1224;
inline constexpr int IDC_FOLDER_NAME = 1225;
inline constexpr int IDC_UPDATE_PROGRESS = 1226;

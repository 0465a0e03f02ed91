/*
 * Runs one dates page in two forms: a DATES_FORM table holds the control ids, the message and the
 * wizard flag, and the functions take that table instead of having a copy per form. Data goes from
 * COptions into the controls in OnInitDialog and back through StoreRange, StoreBounds and
 * StoreDeletion. The deletion question compares the picked date with the one still stored, so it
 * has to be asked before StoreDeletion. The conversions at the end keep two time bases apart: UTC
 * for the range bounds, local time for the deletion date.
 */
#include "TamberAddIn/Dialogs/DatesPage.h"

#include "Common/Options/COptions.h"
#include "Common/Utility/CUtility.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/Prsht.h"
#include "Platform/Win32/Windows.h"
#include "TamberAddIn/Dialogs/PageSupport.h"

namespace {

constexpr UINT IDS_WIZ_DATES_REVERSED = 132;
constexpr UINT IDS_DATES_REVERSED = 143;
constexpr UINT IDS_DELETION_RECENT = 289;
// Leap days are not counted: a date 365 whole days back passes without the question even when the
// span holds a 29 February.
constexpr LONGLONG kDaysInYear = 365;
// A FILETIME counts steps of 100 nanoseconds, which makes 10,000,000 to the second.
constexpr ULONGLONG kTicksPerSecond = 10000000ULL;

std::function<ULONGLONG()> g_utcNow;  // empty: the system clock

// Both tables below are filled by position, so a new field needs a value at the same place in
// each. The pairs idAll/idRange and idToDeletedItems/idPermanent are handed to CheckRadioButton as
// the two ends of an id range, so the first of each pair needs the lower id.
struct DATES_FORM {
  int idAll, idRange, idUseFrom, idFrom, idUseTo, idTo;
  int idDelete, idDeleteDate, idToDeletedItems, idPermanent, idLabel1, idLabel2;
  UINT uReversedMessage;
  bool bWizard;
};
constexpr DATES_FORM kOptionsForm{
    1022, 1024, 1034, 1028, 1035, 1029, 1048, 1049, 1050, 1203, 1052, 1218, IDS_DATES_REVERSED,
    false};
constexpr DATES_FORM kWizardForm{
    1010, 1011, 1032, 1012, 1033, 1013, 1053, 1055, 1056, 1057, 1054, 1217, IDS_WIZ_DATES_REVERSED,
    true};

BOOL IsChecked(HWND hPage, int id) { return IsDlgButtonChecked(hPage, id) == BST_CHECKED; }

// A picker is enabled only when the range is in use and its own box is checked. The boxes must
// therefore have their state before this runs, as OnInitDialog sees to.
void EnableDateRangeControls(HWND hPage, BOOL bEnable, const DATES_FORM& f) {
  EnableItems(hPage, {f.idUseFrom, f.idUseTo}, bEnable);
  EnableWindow(GetDlgItem(hPage, f.idFrom), bEnable && IsChecked(hPage, f.idUseFrom));
  EnableWindow(GetDlgItem(hPage, f.idTo), bEnable && IsChecked(hPage, f.idUseTo));
}

// The idDelete box is left out: it is the switch for these controls and has to stay usable to turn
// them on again.
void EnableDeletionControls(HWND hPage, BOOL bEnable, const DATES_FORM& f) {
  EnableItems(hPage, {f.idDeleteDate, f.idLabel1, f.idToDeletedItems, f.idPermanent, f.idLabel2},
              bEnable);
}

// Splits the count into date fields without any time zone shift, so a local count gives local
// fields and a UTC count would give UTC ones.
SYSTEMTIME ToSystemTime(ULONGLONG ull) {
  FILETIME ft = CUtility::ULongLongToFileTime(ull);
  SYSTEMTIME st{};
  FileTimeToSystemTime(&ft, &st);
  return st;
}

void SetPicker(HWND hPage, int id, const SYSTEMTIME& st) {
  DateTime_SetSystemtime(GetDlgItem(hPage, id), GDT_VALID, &st);
}

SYSTEMTIME GetPicker(HWND hPage, int id) {
  SYSTEMTIME st{};
  DateTime_GetSystemtime(GetDlgItem(hPage, id), &st);
  return st;
}

BOOL OnInitDialog(HWND hPage, LPARAM lParam, const DATES_FORM& f) {
  COptions* pOptions = KeepPageOptions(hPage, lParam);
  // Without an option set the controls stay as the template made them, and the store functions are
  // not reached either.
  if (pOptions == nullptr) return TRUE;
  BOOL bAll = pOptions->IsArchivingAllMails();
  CheckRadioButton(hPage, f.idAll, f.idRange, bAll ? f.idAll : f.idRange);
  CheckDlgButton(hPage, f.idUseFrom, pOptions->IsUseFromDate() ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(hPage, f.idUseTo, pOptions->IsUseToDate() ? BST_CHECKED : BST_UNCHECKED);
  EnableDateRangeControls(hPage, !bAll, f);
  FILETIME from = CUtility::ULongLongToFileTime(pOptions->GetFromDate());
  FILETIME to = CUtility::ULongLongToFileTime(pOptions->GetToDate());
  FILETIME localFrom{}, localTo{};
  // The bounds are UTC and the pickers show local days. At UTC+2 the start of 10 March is stored
  // as 22:00 on 9 March; without this step the picker would show the 9th.
  FileTimeToLocalFileTime(&from, &localFrom);
  FileTimeToLocalFileTime(&to, &localTo);
  SetPicker(hPage, f.idFrom, ToSystemTime(CUtility::FileTimeToULongLong(localFrom)));
  SetPicker(hPage, f.idTo, ToSystemTime(CUtility::FileTimeToULongLong(localTo)));
  CheckDlgButton(hPage, f.idDelete, pOptions->IsDeleteArchived() ? BST_CHECKED : BST_UNCHECKED);
  // No conversion here, unlike the bounds above: this date is already kept in local time.
  SetPicker(hPage, f.idDeleteDate, ToSystemTime(pOptions->GetDeleteBeforeDate()));
  BOOL bPermanent = pOptions->IsDeletePermanently();
  CheckRadioButton(hPage, f.idToDeletedItems, f.idPermanent,
                   bPermanent ? f.idPermanent : f.idToDeletedItems);
  EnableDeletionControls(hPage, pOptions->IsDeleteArchived(), f);
  return TRUE;
}

// One bound's box: its picker follows it, and clearing it while the other box is clear sets the
// other one again, so that one bound always stays in use.
void OnBoundBox(HWND hPage, int idBox, int idPicker, int idOtherBox, int idOtherPicker) {
  BOOL bChecked = IsChecked(hPage, idBox);
  EnableWindow(GetDlgItem(hPage, idPicker), bChecked);
  if (!bChecked && !IsChecked(hPage, idOtherBox)) {
    CheckDlgButton(hPage, idOtherBox, BST_CHECKED);
    // CheckDlgButton sends no WM_COMMAND for the box it changes, so the other picker has to be
    // enabled by hand.
    EnableWindow(GetDlgItem(hPage, idOtherPicker), TRUE);
  }
}

void OnCommand(HWND hPage, int id, const DATES_FORM& f) {
  if (id == f.idAll) {
    // Only greys the controls; the boxes and dates keep their values for a switch back to the
    // range.
    EnableDateRangeControls(hPage, FALSE, f);
  } else if (id == f.idRange) {
    EnableDateRangeControls(hPage, TRUE, f);
  } else if (id == f.idUseFrom) {
    OnBoundBox(hPage, f.idUseFrom, f.idFrom, f.idUseTo, f.idTo);
  } else if (id == f.idUseTo) {
    OnBoundBox(hPage, f.idUseTo, f.idTo, f.idUseFrom, f.idFrom);
  } else if (id == f.idDelete) {
    EnableDeletionControls(hPage, IsChecked(hPage, f.idDelete), f);
  }
}

// TRUE when the deletion settings may be stored: unchanged, off, or a date at least a year
// back, or the user said Yes to keeping a more recent one.
BOOL ConfirmDeletionDate(HWND hPage, const COptions& options, const DATES_FORM& f) {
  if (!IsChecked(hPage, f.idDelete)) return TRUE;
  // Built the same way as StoreDeletion builds it, at 00:00:00 local, so that an untouched picker
  // compares equal to the stored date.
  ULONGLONG ullDate = LocalDayStart(GetPicker(hPage, f.idDeleteDate));
  if (options.IsDeleteArchived() && options.GetDeleteBeforeDate() == ullDate) return TRUE;
  // Picked 10 May 2022: on 10 May 2023 at 00:00 the difference is 365 and passes; on 9 May 2023 at
  // 23:00 it is 364 and the question comes.
  if (DaysBetween(ullDate, LocalNow()) >= kDaysInYear) return TRUE;
  // No is the default button, so pressing Enter at once refuses the recent date.
  return PageMessage(hPage, IDS_DELETION_RECENT, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) ==
         IDYES;
}

// The first bound is taken at 00:00:00 and the last at 23:59:59, so the same day in both pickers
// is a valid range of one day.
BOOL AreBoundsReversed(HWND hPage, const DATES_FORM& f) {
  ULONGLONG ullFrom = LocalDayToUtc(GetPicker(hPage, f.idFrom), 0, 0, 0);
  ULONGLONG ullTo = LocalDayToUtc(GetPicker(hPage, f.idTo), 23, 59, 59);
  return ullTo < ullFrom;
}

void StoreRange(HWND hPage, COptions& options, const DATES_FORM& f) {
  options.SetArchivingAllMails(IsChecked(hPage, f.idAll));
  options.SetUseFromDate(IsChecked(hPage, f.idUseFrom));
  options.SetUseToDate(IsChecked(hPage, f.idUseTo));
}

void StoreBounds(HWND hPage, COptions& options, const DATES_FORM& f) {
  options.SetFromDate(LocalDayToUtc(GetPicker(hPage, f.idFrom), 0, 0, 0));
  options.SetToDate(LocalDayToUtc(GetPicker(hPage, f.idTo), 23, 59, 59));
}

void StoreDeletion(HWND hPage, COptions& options, const DATES_FORM& f) {
  options.SetDeleteArchived(IsChecked(hPage, f.idDelete));
  options.SetDeleteBeforeDate(LocalDayStart(GetPicker(hPage, f.idDeleteDate)));
  options.SetDeletePermanently(IsChecked(hPage, f.idPermanent));
}

// Options form: checks and stores when the page is left.
INT_PTR OptionsOnKillActive(HWND hPage, const DATES_FORM& f) {
  COptions* pOptions = PageOptions(hPage);
  if (pOptions == nullptr) return AcceptPage(hPage);
  // Stored first because the test below reads these three choices back from the options.
  StoreRange(hPage, *pOptions, f);
  if (!pOptions->IsArchivingAllMails() && pOptions->IsUseFromDate() && pOptions->IsUseToDate() &&
      AreBoundsReversed(hPage, f)) {
    PageMessage(hPage, f.uReversedMessage);
    return RefusePage(hPage);
  }
  StoreBounds(hPage, *pOptions, f);
  // Must stand before StoreDeletion: afterwards the stored date would equal the picked one and the
  // question would not be asked.
  if (!ConfirmDeletionDate(hPage, *pOptions, f)) return RefusePage(hPage);
  StoreDeletion(hPage, *pOptions, f);
  return AcceptPage(hPage);
}

// Wizard form: checks on Next, stores on leaving.
INT_PTR WizardOnNext(HWND hPage, const DATES_FORM& f) {
  COptions* pOptions = PageOptions(hPage);
  if (pOptions == nullptr) return AcceptPage(hPage);
  if (IsChecked(hPage, f.idUseFrom) && IsChecked(hPage, f.idUseTo) && AreBoundsReversed(hPage, f)) {
    PageMessage(hPage, f.uReversedMessage);
    // A wizard page answers PSN_WIZNEXT with -1 to stay where it is, whereas PSN_KILLACTIVE is
    // refused with TRUE.
    return RefusePage(hPage, -1);
  }
  if (!ConfirmDeletionDate(hPage, *pOptions, f)) return RefusePage(hPage, -1);
  return AcceptPage(hPage);
}

// Next sends PSN_WIZNEXT before PSN_KILLACTIVE, so WizardOnNext has already compared the picked
// deletion date with the old stored one when this overwrites it.
INT_PTR WizardOnKillActive(HWND hPage, const DATES_FORM& f) {
  if (COptions* pOptions = PageOptions(hPage)) {
    StoreRange(hPage, *pOptions, f);
    StoreBounds(hPage, *pOptions, f);
    StoreDeletion(hPage, *pOptions, f);
  }
  return AcceptPage(hPage);
}

INT_PTR DatesPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam, const DATES_FORM& f) {
  switch (uMsg) {
    case WM_INITDIALOG:
      return OnInitDialog(hPage, lParam, f);
    case WM_COMMAND:
      OnCommand(hPage, LOWORD(wParam), f);
      return TRUE;
    case WM_NOTIFY: {
      UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
      if (!f.bWizard) return code == PSN_KILLACTIVE ? OptionsOnKillActive(hPage, f) : FALSE;
      INT_PTR result = FALSE;
      // The shared wizard handling sees the code first; a code it takes is answered with its
      // result and does not reach the two cases below.
      if (HandleWizardNavigation(hPage, code, PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_DISABLEDFINISH,
                                 &result)) {
        return result;
      }
      if (code == PSN_WIZNEXT) return WizardOnNext(hPage, f);
      if (code == PSN_KILLACTIVE) return WizardOnKillActive(hPage, f);
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// Takes only year, month and day from the picker; its time of day is dropped, and the milliseconds
// stay 0. Two calls for the same day and time thus give the same number, which the comparison in
// ConfirmDeletionDate relies on.
ULONGLONG DayAt(const SYSTEMTIME& picked, WORD wHour, WORD wMinute, WORD wSecond) {
  SYSTEMTIME st{};
  st.wYear = picked.wYear;
  st.wMonth = picked.wMonth;
  st.wDay = picked.wDay;
  st.wHour = wHour;
  st.wMinute = wMinute;
  st.wSecond = wSecond;
  FILETIME ft{};
  SystemTimeToFileTime(&st, &ft);
  return CUtility::FileTimeToULongLong(ft);
}

}  // namespace

// Reverses the conversion made in OnInitDialog. At UTC+2, 10 March with 23, 59, 59 becomes
// 21:59:59 UTC on the same day.
ULONGLONG LocalDayToUtc(const SYSTEMTIME& picked, WORD wHour, WORD wMinute, WORD wSecond) {
  FILETIME local = CUtility::ULongLongToFileTime(DayAt(picked, wHour, wMinute, wSecond));
  FILETIME utc{};
  LocalFileTimeToFileTime(&local, &utc);
  return CUtility::FileTimeToULongLong(utc);
}

ULONGLONG LocalDayStart(const SYSTEMTIME& picked) { return DayAt(picked, 0, 0, 0); }

LONGLONG DaysBetween(ULONGLONG ullPickedLocal, ULONGLONG ullNowLocal) {
  // Both values are made signed before the subtraction, so a later picked date gives a negative
  // number instead of wrapping to a huge one. Division cuts toward zero: 36 hours give 1 day, and
  // midnight tomorrow seen from 15:00 today (-9 hours) gives 0.
  LONGLONG llSeconds =
      (static_cast<LONGLONG>(ullNowLocal) - static_cast<LONGLONG>(ullPickedLocal)) /
      static_cast<LONGLONG>(kTicksPerSecond);
  return llSeconds / 86400;
}

ULONGLONG LocalNow() {
  FILETIME utc{};
  if (g_utcNow) {
    utc = CUtility::ULongLongToFileTime(g_utcNow());
  } else {
    GetSystemTimeAsFileTime(&utc);
  }
  // Both clock sources deliver UTC and share this conversion, so a replaced clock is shifted to
  // local time like the system's.
  FILETIME local{};
  FileTimeToLocalFileTime(&utc, &local);
  return CUtility::FileTimeToULongLong(local);
}

void SetDatesPageClock(std::function<ULONGLONG()> utcNow) { g_utcNow = std::move(utcNow); }

INT_PTR OptionsDatesPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DatesPageProc(hPage, uMsg, wParam, lParam, kOptionsForm);
}

INT_PTR WizardDatesPageProc(HWND hPage, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DatesPageProc(hPage, uMsg, wParam, lParam, kWizardForm);
}

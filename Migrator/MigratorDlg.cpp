// The converter's dialog and its worker thread.
#include "Migrator/MigratorDlg.h"

#include "Common/SQL/StorageResults.h"
#include "Common/Utility/CUtility.h"
#include "Migrator/ConversionRun.h"
#include "Migrator/ConverterOptions.h"
#include "Migrator/EncryptionPasswordDlg.h"
#include "Migrator/MigratorTexts.h"
#include "Migrator/Resource.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/ControlText.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/Menus.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Win32/FilePath.h"
#include "Platform/Win32/Windows.h"

namespace {

// Runs the converter's window and hands the long work to a second thread. The dialog procedure
// finds its object through the window's user data and passes messages to the handlers; Convert
// copies the edit fields into members, locks the buttons and starts the worker. The worker builds
// a conversion run from those members, and the run calls back for progress and password prompts.
// Control changes return to the dialog's thread as sent messages, which hold the worker until they
// are handled. The final state message decides which buttons work again, and the thread must be
// joined before the object goes.
INT_PTR AboutDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM) {
  if (uMsg == WM_INITDIALOG) return TRUE;
  if (uMsg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(hDlg, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// The text that names the cause of a run's result, with its folder or file and the system's
// reason; 0 for results that have none.
UINT ProblemTextId(int nResult) {
  switch (nResult) {
    case CConversionRun::kStagingNotMade:
      return IDS_STAGING_NOT_MADE;
    case CConversionRun::kStagingNotOurs:
      return IDS_STAGING_NOT_OURS;
    case CConversionRun::kOutputNotOpened:
      return IDS_OUTPUT_NOT_OPENED;
    case CConversionRun::kNotPublished:
      return IDS_NOT_PUBLISHED;
    case CConversionRun::kDiskFull:
      return IDS_DISK_FULL;
    default:
      // ConversionThreadProc takes 0 as "show no further box", so no real text may have this
      // identifier.
      return 0;
  }
}

}  // namespace

CMigratorDlg::CMigratorDlg(HINSTANCE hResource) : m_hResource(hResource) {}

CMigratorDlg::~CMigratorDlg() { JoinWorker(); }

void CMigratorDlg::JoinWorker() {
  // Destroying or reassigning a std::thread that is still joinable ends the program, hence the
  // join even for a worker that has finished.
  if (m_worker.joinable()) m_worker.join();
}

INT_PTR CMigratorDlg::DoModal(HWND hParent) {
  const INT_PTR result = DialogBoxParamW(m_hResource, MAKEINTRESOURCEW(IDD_MIGRATOR_DIALOG),
                                         hParent, DlgProc, reinterpret_cast<LPARAM>(this));
  // The Close button is enabled by a message the worker sends before it returns, so the dialog can
  // be gone while the thread still runs its last steps.
  JoinWorker();
  return result;
}

INT_PTR CMigratorDlg::DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_INITDIALOG) {
    // The object's address arrives only with WM_INITDIALOG. Messages sent to the window earlier
    // find a null pointer here and are left to the default handling below.
    SetWindowLongPtrW(hDlg, DWLP_USER, lParam);
    auto* self = reinterpret_cast<CMigratorDlg*>(lParam);
    self->m_hWnd = hDlg;
    return self->OnInitDialog();
  }
  auto* self = reinterpret_cast<CMigratorDlg*>(GetWindowLongPtrW(hDlg, DWLP_USER));
  if (!self) return FALSE;
  switch (uMsg) {
    case WM_SYSCOMMAND:
      // The system uses the low four bits of a WM_SYSCOMMAND wParam itself, so they are masked
      // off: 0x0013 still matches IDM_ABOUTBOX, 0x0010. For the same reason the item's identifier
      // must have those bits clear.
      if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
        self->OnSysCommand(static_cast<UINT>(wParam));
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_BUTTON_CONVERT) {
        self->OnBnClickedButtonConvert();
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(hDlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_CONVERSION_PROGRESS:
      // A dialog procedure's return value only says whether the message was handled; the result
      // for the sender goes through DWLP_MSGRESULT.
      SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, self->OnConversionProgress(wParam));
      return TRUE;
    case WM_CONVERSION_STATE:
      self->OnConversionState(wParam);
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CMigratorDlg::OnInitDialog() {
  char16_t szAbout[256] = {};
  if (LoadStringW(m_hResource, IDS_ABOUTBOX, szAbout, 256) > 0) {
    if (HMENU hSysMenu = GetSystemMenu(m_hWnd, FALSE)) {
      AppendMenuW(hSysMenu, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(hSysMenu, MF_STRING, IDM_ABOUTBOX, szAbout);
    }
  }
  ShowWindow(GetDlgItem(m_hWnd, IDC_PROGRESS), SW_HIDE);
  const CString userName = CConverterOptions::GetSamCompatibleUserName();
  const CString logsFolder = CConverterOptions::LogsFolder();
  // The order matters: the folder must exist before the log file is named in it, and logging is
  // started before the first function log is created.
  CUtility::CreateDir(logsFolder);
  LOGGER::CBWLog::Instance().SetFileName(logsFolder + u"\\Converter.log");
  LOGGER::CBWLog::Instance().StartLogging();
  LOGGER::CBWFuncLog log(u"CMigratorDlg::OnInitDialog");
  m_strArchiveV1Location = CConverterOptions::LoadArchive1Location(userName);
  // Fills m_Options as well as returning the path; both are kept, because a successful run passes
  // them to SaveNewArchiveLocation.
  m_strCustomOptionsPath = CConverterOptions::LoadCurrentOptions(m_Options);
  m_strArchiveV25Location = m_Options.GetArchiveLocation();
  UpdateData(FALSE);
  return TRUE;
}

void CMigratorDlg::UpdateData(BOOL bSaveAndValidate) {
  // TRUE copies the edit fields into the members, FALSE copies the members into the fields.
  if (bSaveAndValidate) {
    m_strArchiveV1Location = platform::ui::DlgItemText(m_hWnd, IDC_EDIT_ARCHIVE_V1);
    m_strArchiveV25Location = platform::ui::DlgItemText(m_hWnd, IDC_EDIT_ARCHIVE_V25);
  } else {
    SetDlgItemTextW(m_hWnd, IDC_EDIT_ARCHIVE_V1, m_strArchiveV1Location);
    SetDlgItemTextW(m_hWnd, IDC_EDIT_ARCHIVE_V25, m_strArchiveV25Location);
  }
}

void CMigratorDlg::OnSysCommand(UINT nID) {
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    DialogBoxParamW(m_hResource, MAKEINTRESOURCEW(IDD_ABOUTBOX), m_hWnd, AboutDlgProc, 0);
  }
}

void CMigratorDlg::OnBnClickedButtonConvert() {
  // This wait blocks the thread that must answer the worker's sent messages. It does not deadlock
  // because Convert is enabled again only by kStateIdle, the last message the worker sends.
  if (m_worker.joinable()) m_worker.join();  // the last run's worker has ended already
  UpdateData(TRUE);
  // Called directly, as this is already the dialog's thread, and before the worker starts, so that
  // a run that fails at once cannot have its kStateIdle overwritten by kStateRunning.
  OnConversionState(kStateRunning);
  m_worker = std::thread([this] { ConversionThreadProc(); });
}

LRESULT CMigratorDlg::OnConversionProgress(WPARAM wParam) {
  SendDlgItemMessageW(m_hWnd, IDC_PROGRESS, PBM_SETPOS, wParam, 0);
  return 1;
}

void CMigratorDlg::OnConversionState(WPARAM wParam) {
  HWND hConvert = GetDlgItem(m_hWnd, IDC_BUTTON_CONVERT);
  HWND hClose = GetDlgItem(m_hWnd, IDCANCEL);
  HWND hProgress = GetDlgItem(m_hWnd, IDC_PROGRESS);
  switch (wParam) {
    case kStateRunning:
      EnableWindow(hClose, FALSE);
      EnableWindow(hConvert, FALSE);
      SendMessageW(hProgress, PBM_SETPOS, 0, 0);
      ShowWindow(hProgress, SW_SHOW);
      return;
    case kStateHideProgress:
      ShowWindow(hProgress, SW_HIDE);
      return;
    case kStateDone:
      // Convert stays disabled after a successful run; only kStateIdle, sent after a failed or
      // stopped one, allows another try in the same dialog.
      EnableWindow(hClose, TRUE);
      return;
    case kStateIdle:
      EnableWindow(hConvert, TRUE);
      EnableWindow(hClose, TRUE);
      return;
    default:
      return;
  }
}

void CMigratorDlg::ReportProgress(UINT nPercent) {
  SendMessageW(m_hWnd, WM_CONVERSION_PROGRESS, nPercent, 0);
}

void CMigratorDlg::HideProgress() {
  SendMessageW(m_hWnd, WM_CONVERSION_STATE, kStateHideProgress, 0);
}

void CMigratorDlg::ShowMessage(UINT nTextId) {
  MigratorTexts::ShowMessage(m_hResource, m_hWnd, nTextId);
}

INT_PTR CMigratorDlg::AskPassword(const CString& strUserName, const CString& strHint,
                                  ULONGLONG ullDateOfChange, CString& strPassword) {
  CTamberEncryptionPasswordDlg prompt(m_hResource, strUserName, strHint, ullDateOfChange);
  const INT_PTR answer = prompt.DoModal(m_hWnd);
  // On any other answer the caller's string is left as it was.
  if (answer == IDOK) strPassword = prompt.GetEncryptionPassword();
  return answer;
}

void CMigratorDlg::ShowCounts(UINT nTextId, const CConversionRun& run) {
  CString text;
  // The loaded text serves as the format string, so its placeholders must match these two
  // arguments in type and order: failed rows first, then unread files.
  text.Format(MigratorTexts::Load(m_hResource, nTextId).GetString(), run.FailedRows(),
              run.UnreadFiles());
  MigratorTexts::ShowText(m_hResource, m_hWnd, text);
}

void CMigratorDlg::ShowProblem(UINT nTextId, const CConversionRun& run) {
  CString text;
  // The text must take two strings, the path first and the reason second.
  text.Format(MigratorTexts::Load(m_hResource, nTextId).GetString(),
              platform::DisplayPath(run.ProblemPath().str()).GetString(),
              run.ProblemReason().GetString());
  MigratorTexts::ShowText(m_hResource, m_hWnd, text);
}

void CMigratorDlg::ConversionThreadProc() {
  LOGGER::CBWFuncLog log(u"ConversionThreadProc");
  CConversionRun run(*this, m_strArchiveV1Location, m_strArchiveV25Location, m_Options);
  const int nRet = run.ReadAllArchived();
  if (nRet == TAMBER_SUCCESS) {
    CConverterOptions::SaveNewArchiveLocation(m_Options, m_strCustomOptionsPath,
                                              m_strArchiveV25Location);
    if (run.FailedRows() == 0 && run.UnreadFiles() == 0) {
      ShowMessage(IDS_CONVERSION_DONE);
    } else {
      // Passed-over messages are said plainly: the user must not take them as converted.
      ShowCounts(IDS_ROWS_NOT_CONVERTED, run);
    }
    SendMessageW(m_hWnd, WM_CONVERSION_STATE, kStateDone, 0);
    return;
  }
  // The general failure box comes first and a more specific one may follow, so a full disk shows
  // two boxes in turn. A stop by the user skips the general one.
  if (nRet != CConversionRun::kStoppedByUser) ShowMessage(IDS_CONVERSION_FAILED);
  if (nRet == TAMBER_ERROR_NO_DATA) ShowMessage(IDS_NO_DATA);
  if (nRet == CConversionRun::kNothingReadable) ShowCounts(IDS_NOTHING_CONVERTED, run);
  if (const UINT nProblem = ProblemTextId(nRet)) ShowProblem(nProblem, run);
  SendMessageW(m_hWnd, WM_CONVERSION_STATE, kStateIdle, 0);
}

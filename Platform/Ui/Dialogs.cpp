// Dialog windows, their default procedure and the modal loop. The modal loop alternates between
// the dialog's messages and the script: a step is played only when no message is waiting, so
// that every effect of a step (posted commands, nested dialogs, message boxes) has run before
// the next one.
#include "Platform/Ui/Dialogs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Gdi/WindowPainting.h"
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/ControlText.h"
#include "Platform/Ui/Controls.h"
#include "Platform/Ui/DialogManager.h"
#include "Platform/Ui/DialogUnits.h"
#include "Platform/Ui/ModalSnapshots.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Ui/ScriptPlayer.h"
#include "Platform/Ui/UiSession.h"
#include "Platform/Ui/WindowFonts.h"
#include "Platform/Win32/Hooks.h"
#include "Platform/Win32/LastError.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui::detail {
namespace {

std::mutex g_modalMutex;           // guards g_modalDialogs
std::vector<HWND> g_modalDialogs;  // the dialogs whose modal loop runs, on any thread
std::atomic<bool> g_endEveryDialog{false};

// Keeps |dialog| in g_modalDialogs while its modal loop runs.
class ModalRegistration {
 public:
  explicit ModalRegistration(HWND dialog) : m_dialog(dialog) {
    std::lock_guard lock(g_modalMutex);
    g_modalDialogs.push_back(dialog);
  }
  ~ModalRegistration() {
    std::lock_guard lock(g_modalMutex);
    std::erase(g_modalDialogs, m_dialog);
  }
  ModalRegistration(const ModalRegistration&) = delete;
  ModalRegistration& operator=(const ModalRegistration&) = delete;

 private:
  HWND m_dialog;
};

void EndAsCancelled(DialogState& state) {
  state.result = state.CancelResult();
  state.ended = true;
}

LRESULT DialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hwnd, DWLP_DLGPROC));
  if (proc != nullptr) {
    INT_PTR handled = proc(hwnd, message, wParam, lParam);
    if (handled != 0) {
      // These answer through the procedure's result (a control colour with its brush); every
      // other handled message through DWLP_MSGRESULT.
      if (message == WM_INITDIALOG ||
          (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)) {
        return handled;
      }
      return GetWindowLongPtrW(hwnd, DWLP_MSGRESULT);
    }
    if (!IsWindow(hwnd)) return 0;
  }
  return DefDlgProcW(hwnd, message, wParam, lParam);
}

void RegisterDialogClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = DialogWindowProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = WC_DIALOGW;
    RegisterClassExW(&wc);
  });
  RegisterControlClasses();
}

}  // namespace

const DialogTemplate* FindTemplate(HINSTANCE instance, LPCWSTR name,
                                   std::shared_ptr<ResourceModule>& module) {
  module = FindResourceModule(instance);
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const DialogTemplate* t =
      IS_INTRESOURCE(name) ? module->FindDialog(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)))
                           : nullptr;
  if (t == nullptr) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return t;
}

DialogState::~DialogState() {
  for (HICON icon : icons) DestroyIcon(icon);
}

HWND CreateFromTemplate(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc,
                        LPARAM initParam, DWORD style, std::shared_ptr<DialogState> state) {
  RegisterDialogClass();
  // Templates are in dialog units; windows in pixels of the dialog font's base units.
  const RECT frame = DialogUnitsToPixels(t.rect);
  HWND dialog = CreateWindowExW(0, WC_DIALOGW, t.caption.c_str(), style, frame.left, frame.top,
                                frame.right - frame.left, frame.bottom - frame.top, parent, nullptr,
                                instance, nullptr);
  if (dialog == nullptr) return nullptr;
  if (!state) state = std::make_shared<DialogState>();
  state->templateId = t.id;
  AttachWindowObject(dialog, state);
  HFONT font = DialogFont();
  SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  HWND firstTab = nullptr;
  for (const ControlTemplate& c : t.controls) {
    RECT r = DialogUnitsToPixels(c.rect);
    // A combo box's template height includes its drop-down list; the window is the closed box.
    if (c.className == WC_COMBOBOXW) r.bottom = r.top + ClosedComboHeight();
    // An icon control names its icon as the resource compiler writes it ("#107"): the icon of
    // the dialog's own library.
    const bool namesIcon = c.className == WC_STATICW && (c.style & SS_TYPEMASK) == SS_ICON &&
                           c.text.size() > 1 && c.text.size() < 7 && c.text[0] == u'#' &&
                           std::all_of(c.text.begin() + 1, c.text.end(),
                                       [](char16_t d) { return d >= u'0' && d <= u'9'; });
    HWND control =
        CreateWindowExW(0, c.className.c_str(), namesIcon ? u"" : c.text.c_str(), c.style, r.left,
                        r.top, r.right - r.left, r.bottom - r.top, dialog,
                        reinterpret_cast<HMENU>(static_cast<LONG_PTR>(c.id)), instance, nullptr);
    if (control == nullptr) {
      DestroyWindow(dialog);
      return nullptr;
    }
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (namesIcon) {
      int iconId = 0;
      for (char16_t digit : c.text.substr(1)) iconId = iconId * 10 + (digit - u'0');
      if (HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(iconId))) {
        state->icons.push_back(icon);
        SendMessageW(control, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
      }
    }
    if (c.limit > 0) SendMessageW(control, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
    if (firstTab == nullptr && (c.style & WS_TABSTOP) != 0 && (c.style & WS_DISABLED) == 0) {
      firstTab = control;
    }
  }
  // The procedure comes last, so that it sees its first message as WM_INITDIALOG.
  SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  LRESULT focusDefault =
      SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), initParam);
  if (focusDefault != 0 && firstTab != nullptr && IsWindow(firstTab)) SetFocus(firstTab);
  return dialog;
}

HWND CreateDialogWindow(HWND parent, const std::u16string& caption, DWORD style, const RECT& rect,
                        HINSTANCE instance, DLGPROC proc, std::shared_ptr<DialogState> state) {
  RegisterDialogClass();
  HWND dialog = CreateWindowExW(0, WC_DIALOGW, caption.c_str(), style, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                                instance, nullptr);
  if (dialog == nullptr) return nullptr;
  AttachWindowObject(dialog, std::move(state));
  SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  return dialog;
}

int DefaultButtonId(HWND dialog) {
  LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
  return HIWORD(static_cast<DWORD_PTR>(def)) == DC_HASDEFID ? LOWORD(static_cast<DWORD_PTR>(def))
                                                            : IDOK;
}

void Command(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

namespace {

// Runs the dialog until it ends; the second value tells whether it took its default answer.
std::pair<INT_PTR, bool> RunModalLoop(HWND dialog, DialogState& state) {
  bool waiting = false;
  int awaitedControl = 0;  // a control whose enabling the script waits for
  bool triedDefault = false;
  auto handle = [&](MSG& msg) {
    if (msg.message == WM_QUIT) {
      // The thread is asked to end: pass the request on to the outer loop, end the dialog.
      PostQuitMessage(static_cast<int>(msg.wParam));
      EndAsCancelled(state);
      return;
    }
    // The program's message filters (its pre-translation) first, then the dialog manager.
    if (!CallMsgFilterW(&msg, MSGF_DIALOGBOX) && !IsDialogMessageW(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  };
  while (!state.ended && IsWindow(dialog)) {
    if (g_endEveryDialog) {
      EndAsCancelled(state);
      break;
    }
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      handle(msg);
      continue;
    }
    if (waiting) {
      GetMessageW(&msg, nullptr, 0, 0);
      handle(msg);
      continue;
    }
    if (awaitedControl != 0) {
      // A control of a page the dialog shows is awaited as one of its own.
      HWND control = detail::FindControl(dialog, awaitedControl);
      if (control != nullptr && !IsWindowEnabled(control)) {
        // Enabling from another thread posts nothing here: look again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      awaitedControl = 0;
    }
    if (auto step = detail::TakeDialogStep(state.templateId)) {
      if (step->kind == ScriptStep::Kind::AwaitEnabled) {
        awaitedControl = step->control;
      } else if (step->kind == ScriptStep::Kind::Wait) {
        waiting = true;
      } else {
        // An await after this step is taken first: a thread that the step starts may show
        // message boxes at once, and they must find their answers, not the await.
        if (auto await = detail::TakeAwaitStep()) awaitedControl = await->control;
        detail::PlayStep(dialog, state.templateId, *step);
      }
      continue;
    }
    // Nobody left to answer: the default button, once; a dialog that refuses it is cancelled.
    CString line;
    line.Format(u"Dialog %d took its default answer", state.templateId);
    LOGGER::CBWLog::Instance().WriteLine(line);
    if (!triedDefault) {
      triedDefault = true;
      Command(dialog, DefaultButtonId(dialog));
    } else {
      EndAsCancelled(state);
    }
  }
  return {state.result.load(), triedDefault};
}

}  // namespace

INT_PTR RunModal(HWND dialog, HWND parent, bool parentWasEnabled, ShownDialog shown) {
  auto state = GetWindowObject<DialogState>(dialog);
  if (parentWasEnabled) EnableWindow(parent, FALSE);
  std::size_t record = RecordDialog(std::move(shown));
  auto [result, defaultAnswer] = [&] {
    ModalRegistration running(dialog);
    return RunModalLoop(dialog, *state);
  }();
  // The picture shows the dialog as the user left it.
  SaveModalSnapshot(dialog);
  if (parentWasEnabled) EnableWindow(parent, TRUE);
  DestroyWindow(dialog);
  FinishDialog(record, result, defaultAnswer);
  return result;
}

}  // namespace platform::ui::detail

void platform::ui::EndEveryDialog() {
  using namespace platform::ui::detail;
  g_endEveryDialog = true;
  std::lock_guard lock(g_modalMutex);
  // A loop that waits for a message wakes on this one and sees the flag.
  for (HWND dialog : g_modalDialogs) PostMessageW(dialog, WM_NULL, 0, 0);
}

using platform::ui::detail::DialogState;

namespace {
// A dialog of its own has a caption with a close box.
constexpr DWORD kTopLevelStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
}  // namespace

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM initParam) {
  std::shared_ptr<platform::ui::ResourceModule> module;
  const platform::ui::DialogTemplate* t =
      platform::ui::detail::FindTemplate(instance, templateName, module);
  if (t == nullptr) return -1;
  bool parentWasEnabled = parent != nullptr && IsWindowEnabled(parent);
  HWND dialog = platform::ui::detail::CreateFromTemplate(instance, *t, parent, proc, initParam,
                                                         kTopLevelStyle);
  if (dialog == nullptr) return -1;
  return platform::ui::detail::RunModal(dialog, parent, parentWasEnabled,
                                        platform::ui::detail::Snapshot(dialog, t->id));
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM initParam) {
  std::shared_ptr<platform::ui::ResourceModule> module;
  const platform::ui::DialogTemplate* t =
      platform::ui::detail::FindTemplate(instance, templateName, module);
  if (t == nullptr) return nullptr;
  return platform::ui::detail::CreateFromTemplate(instance, *t, parent, proc, initParam,
                                                  kTopLevelStyle);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  auto state = platform::GetWindowObject<DialogState>(dialog);
  if (!state) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  state->result = result;
  state->ended = true;
  PostMessageW(dialog, WM_NULL, 0, 0);  // wakes a loop waiting for a message
  return TRUE;
}

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (LRESULT font = 0; platform::ui::HandleFontMessage(dialog, message, wParam, font)) return font;
  switch (message) {
    case WM_CLOSE:
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return 0;
    case WM_SYSCOMMAND:
      // Without a system menu there is no close box to use.
      if ((wParam & 0xFFF0) == SC_CLOSE && (GetWindowLongPtrW(dialog, GWL_STYLE) & WS_SYSMENU)) {
        SendMessageW(dialog, WM_CLOSE, 0, 0);
      }
      return 0;
    case DM_GETDEFID:
      for (HWND child : platform::WindowTable::Instance().Children(dialog)) {
        if (platform::WindowClassName(child) == WC_BUTTONW &&
            (GetWindowLongPtrW(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
          return MAKELPARAM(static_cast<WORD>(GetDlgCtrlID(child)), DC_HASDEFID);
        }
      }
      return MAKELPARAM(IDOK, DC_HASDEFID);
    default:
      return DefWindowProcW(dialog, message, wParam, lParam);
  }
}

BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (msg == nullptr || msg->message != WM_KEYDOWN) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->wParam == VK_ESCAPE) {
    platform::ui::detail::Command(dialog, IDCANCEL);
    return TRUE;
  }
  if (msg->wParam == VK_F1) {
    // F1 asks the dialog for help (without the help-information record of Windows).
    SendMessageW(dialog, WM_HELP, 0, 0);
    return TRUE;
  }
  if (msg->wParam == VK_RETURN) {
    int id = platform::ui::detail::DefaultButtonId(dialog);
    HWND button = GetDlgItem(dialog, id);
    if (button == nullptr || IsWindowEnabled(button)) platform::ui::detail::Command(dialog, id);
    return TRUE;
  }
  return FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int maxCount) {
  if (buffer != nullptr && maxCount > 0) buffer[0] = 0;
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? static_cast<UINT>(GetWindowTextW(control, buffer, maxCount)) : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SetWindowTextW(control, text) : FALSE;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  const std::u16string text = platform::ui::DlgItemText(dialog, id).str();
  bool negative = isSigned && !text.empty() && text[0] == u'-';
  long long value = 0;
  bool ok = text.size() > (negative ? 1u : 0u);
  for (std::size_t i = negative ? 1 : 0; ok && i < text.size(); ++i) {
    ok = text[i] >= u'0' && text[i] <= u'9';
    value = value * 10 + (text[i] - u'0');
    ok = ok && value <= 0xFFFFFFFFLL;
  }
  if (translated != nullptr) *translated = ok ? TRUE : FALSE;
  if (!ok) return 0;
  return static_cast<UINT>(negative ? -value : value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  std::string digits = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  std::u16string text(digits.begin(), digits.end());
  return SetDlgItemTextW(dialog, id, text.c_str());
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SendMessageW(control, message, wParam, lParam) : 0;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return FALSE;
  SendMessageW(control, BM_SETCHECK, check, 0);
  return TRUE;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  for (int id = firstId; id <= lastId; ++id) {
    if (HWND control = GetDlgItem(dialog, id)) {
      SendMessageW(control, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
  return TRUE;
}

// The user's actions on a dialog.
#include "Platform/Ui/ScriptPlayer.h"

#include <algorithm>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Controls.h"
#include "Platform/Ui/UiSession.h"
#include "Platform/Win32/MessageQueue.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui::detail {
namespace {

std::u16string TextOf(HWND hwnd) {
  int n = GetWindowTextLengthW(hwnd);
  std::u16string text(static_cast<std::size_t>(n) + 1, u'\0');
  n = GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

std::string Where(int templateId, const ScriptStep& step) {
  return "dialog " + std::to_string(templateId) + ", control " + std::to_string(step.control) +
         ": ";
}

}  // namespace

void PlayStep(HWND dialog, int templateId, const ScriptStep& step) {
  using Kind = ScriptStep::Kind;
  if (step.kind == Kind::Key) {
    PostMessageW(GetFocus() != nullptr ? GetFocus() : dialog, WM_KEYDOWN,
                 static_cast<WPARAM>(step.value), 0);
    return;
  }
  if (step.kind == Kind::Close) {
    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    return;
  }
  if (step.kind == Kind::Answer || step.kind == Kind::Wait) return;
  HWND control = GetDlgItem(dialog, step.control);
  if (control == nullptr) {
    AddProblem(Where(templateId, step) + "no such control");
    return;
  }
  if (!IsWindowEnabled(control)) {
    AddProblem(Where(templateId, step) + "disabled");
    return;
  }
  std::u16string cls = WindowClassName(control);
  switch (step.kind) {
    case Kind::Type: {
      if (cls != WC_EDITW || (StyleOf(control) & ES_READONLY) != 0) {
        AddProblem(Where(templateId, step) + "not an edit box to type into");
        return;
      }
      SetFocus(control);
      auto limit = static_cast<std::size_t>(SendMessageW(control, EM_GETLIMITTEXT, 0, 0));
      std::u16string text = step.text.substr(0, std::min(limit, step.text.size()));
      SetWindowTextW(control, text.c_str());
      return;
    }
    case Kind::Click:
      if (cls != WC_BUTTONW) {
        AddProblem(Where(templateId, step) + "not a button");
        return;
      }
      SendMessageW(control, BM_CLICK, 0, 0);
      return;
    case Kind::Check:
      if (cls != WC_BUTTONW) {
        AddProblem(Where(templateId, step) + "not a check box");
        return;
      }
      if ((SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED) != (step.value != 0)) {
        SendMessageW(control, BM_CLICK, 0, 0);
      }
      return;
    case Kind::Pick:
      if (cls != WC_COMBOBOXW ||
          SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(step.value), 0) == CB_ERR) {
        AddProblem(Where(templateId, step) + "no such combo-box item");
        return;
      }
      NotifyParent(control, CBN_SELCHANGE);
      return;
    case Kind::SelectItems: {
      if (cls != WC_LISTVIEWW) {
        AddProblem(Where(templateId, step) + "not a list view");
        return;
      }
      int count = ListView_GetItemCount(control);
      for (int i = 0; i < count; ++i) {
        bool wanted = std::find(step.items.begin(), step.items.end(), i) != step.items.end();
        ListView_SetItemState(control, i, wanted ? LVIS_SELECTED : 0, LVIS_SELECTED);
      }
      for (int item : step.items) {
        if (item < 0 || item >= count) AddProblem(Where(templateId, step) + "no such item");
      }
      return;
    }
    default:
      return;
  }
}

ShownDialog Snapshot(HWND dialog, int templateId) {
  ShownDialog shown;
  shown.templateId = templateId;
  shown.caption = TextOf(dialog);
  for (HWND control : WindowTable::Instance().Children(dialog)) {
    ShownControl c;
    c.id = GetDlgCtrlID(control);
    c.className = WindowClassName(control);
    c.enabled = IsWindowEnabled(control) != FALSE;
    c.text = TextOf(control);
    if (c.className == WC_EDITW && (StyleOf(control) & ES_PASSWORD) != 0) {
      c.text.assign(c.text.size(), u'*');  // the record never holds a typed password
    }
    if (c.className == WC_BUTTONW) {
      c.checked = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    } else if (c.className == WC_COMBOBOXW) {
      LRESULT count = SendMessageW(control, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        std::u16string item(
            static_cast<std::size_t>(SendMessageW(control, CB_GETLBTEXTLEN, i, 0)) + 1, u'\0');
        SendMessageW(control, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
        item.pop_back();
        c.items.push_back(item);
      }
    } else if (c.className == WC_LISTVIEWW) {
      int count = ListView_GetItemCount(control);
      for (int i = 0; i < count; ++i) {
        char16_t buffer[1024];
        ListView_GetItemText(control, i, 0, buffer, 1024);
        c.items.emplace_back(buffer);
      }
    }
    shown.controls.push_back(std::move(c));
  }
  return shown;
}

}  // namespace platform::ui::detail

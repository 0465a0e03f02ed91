// The combo box: a list of texts with item data and one current selection, whose text is the
// window text. A pick by the user (a script) tells the parent with CBN_SELCHANGE; a change made
// by the program with CB_SETCURSEL does not, as on Windows.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Controls.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui {
namespace {

// Keeps the items in a vector and the selection as an index into it, and answers the CB_ messages
// from both. Inserting or deleting shifts the index so that it stays on the same item. When the
// selection is set or lost, the window text is set to match, so code that changes the index to
// another item must call ShowSelection afterwards.
struct ComboItem {
  std::u16string text;
  LPARAM data = 0;
};

class ComboState : public WindowObject {
 public:
  std::vector<ComboItem> items;
  // Either -1 for no selection or a valid index into items.
  int selection = -1;
};

std::shared_ptr<ComboState> StateOf(HWND hwnd) { return WindowObjectOf<ComboState>(hwnd); }

// A negative index arrives as a huge unsigned WPARAM, so this one comparison rejects it too;
// CB_SETCURSEL with -1 therefore clears the selection and returns CB_ERR.
bool Valid(const ComboState& s, WPARAM index) { return index < s.items.size(); }

void ShowSelection(HWND hwnd, const ComboState& s) {
  std::u16string text = s.selection >= 0 ? s.items[s.selection].text : u"";
  DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto state = StateOf(hwnd);
  ComboState& s = *state;
  auto text = [&] { return std::u16string(lParam ? reinterpret_cast<LPCWSTR>(lParam) : u""); };
  switch (message) {
    case CB_ADDSTRING: {
      ComboItem item{text(), 0};
      if ((GetWindowLongPtrW(hwnd, GWL_STYLE) & CBS_SORT) != 0) {
        // A duplicate goes after its equals. The order is by code unit, so "Z" comes before "a".
        auto it = std::upper_bound(
            s.items.begin(), s.items.end(), item,
            [](const ComboItem& a, const ComboItem& b) { return a.text < b.text; });
        // Taken before the insert, which can invalidate the iterator.
        auto at = it - s.items.begin();
        s.items.insert(it, item);
        if (s.selection >= at) ++s.selection;
        return at;
      }
      s.items.push_back(item);
      return static_cast<LRESULT>(s.items.size() - 1);
    }
    case CB_INSERTSTRING: {
      // A negative index appends and one past the end is cut to the size; CBS_SORT plays no part
      // here.
      std::size_t at = static_cast<int>(wParam) < 0 ? s.items.size()
                                                    : std::min<std::size_t>(wParam, s.items.size());
      s.items.insert(s.items.begin() + static_cast<long>(at), ComboItem{text(), 0});
      // With selection 2, an insert at 2 moves the selected item to 3.
      if (s.selection >= static_cast<int>(at)) ++s.selection;
      return static_cast<LRESULT>(at);
    }
    case CB_DELETESTRING:
      if (!Valid(s, wParam)) return CB_ERR;
      s.items.erase(s.items.begin() + static_cast<long>(wParam));
      if (s.selection == static_cast<int>(wParam)) {
        s.selection = -1;
        ShowSelection(hwnd, s);
      } else if (s.selection > static_cast<int>(wParam)) {
        // The same item stays selected, so the window text needs no update.
        --s.selection;
      }
      return static_cast<LRESULT>(s.items.size());
    case CB_RESETCONTENT:
      s.items.clear();
      s.selection = -1;
      ShowSelection(hwnd, s);
      return 0;
    case CB_GETCOUNT:
      return static_cast<LRESULT>(s.items.size());
    case CB_GETCURSEL:
      return s.selection;
    case CB_SETCURSEL:
      if (!Valid(s, wParam)) {
        s.selection = -1;
        ShowSelection(hwnd, s);
        return CB_ERR;
      }
      s.selection = static_cast<int>(wParam);
      ShowSelection(hwnd, s);
      return s.selection;
    case CB_GETLBTEXTLEN:
      return Valid(s, wParam) ? static_cast<LRESULT>(s.items[wParam].text.size()) : CB_ERR;
    // No buffer size is passed: the caller must provide room for the length from CB_GETLBTEXTLEN
    // plus the terminator.
    case CB_GETLBTEXT: {
      if (!Valid(s, wParam) || lParam == 0) return CB_ERR;
      const std::u16string& t = s.items[wParam].text;
      auto out = reinterpret_cast<LPWSTR>(lParam);
      std::copy(t.begin(), t.end(), out);
      out[t.size()] = 0;
      return static_cast<LRESULT>(t.size());
    }
    case CB_GETITEMDATA:
      return Valid(s, wParam) ? s.items[wParam].data : CB_ERR;
    case CB_SETITEMDATA:
      if (!Valid(s, wParam)) return CB_ERR;
      s.items[wParam].data = lParam;
      return TRUE;
    case CB_FINDSTRINGEXACT: {
      std::u16string wanted = text();
      // Folds A to Z only; other letters must match exactly.
      auto fold = [](std::u16string t) {
        for (auto& c : t) c = (c >= u'A' && c <= u'Z') ? c + 32 : c;
        return t;
      };
      // The search begins after wParam and wraps, so that item is tried last: with three items and
      // wParam 1 the order is 2, 0, 1.
      std::size_t start = static_cast<int>(wParam) < 0 ? 0 : wParam + 1;
      for (std::size_t n = 0; n < s.items.size(); ++n) {
        std::size_t i = (start + n) % s.items.size();
        if (fold(s.items[i].text) == fold(wanted)) return static_cast<LRESULT>(i);
      }
      return CB_ERR;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::ui

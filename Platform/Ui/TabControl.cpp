// The tab control: a row of captioned tabs, one selected. A click on a tab (WM_LBUTTONDOWN at a
// point) asks the parent with TCN_SELCHANGING (a non-zero answer keeps the old tab) and tells it
// with TCN_SELCHANGE, as a user's click does; TCM_SETCURSEL from code tells nobody. Tab widths
// follow their captions in the control's font.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Controls.h"
#include "Platform/Ui/WindowFonts.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui {
namespace {

// Per-window state of a tab control. A tab is known by its position in captions, and selected is
// such a position.
class TabState : public WindowObject {
 public:
  std::vector<std::u16string> captions;
  // -1 until the first tab is inserted.
  int selected = -1;
};

std::shared_ptr<TabState> StateOf(HWND hwnd) { return WindowObjectOf<TabState>(hwnd); }

// Tab |index|'s rectangle: the caption's width and a margin on each side, the row's height.
RECT TabRect(HWND hwnd, const TabState& s, int index) {
  // A one-pixel surface is enough, because the DC only measures text and nothing is drawn on it.
  HDC hdc = CreateSurfaceDC(1, 1);
  SelectObject(hdc, FontOf(hwnd));
  RECT client;
  GetClientRect(hwnd, &client);
  int x = 2;
  RECT r{};
  // A tab starts where the one before it ends, so all earlier captions are measured too. Captions
  // 40 and 30 pixels wide give tabs from 2 to 58 and from 58 to 104.
  for (int i = 0; i <= index && i < static_cast<int>(s.captions.size()); ++i) {
    RECT text{0, 0, 0, 0};
    const std::u16string& caption = s.captions[static_cast<std::size_t>(i)];
    DrawTextW(hdc, caption.c_str(), static_cast<int>(caption.size()), &text,
              DT_CALCRECT | DT_SINGLELINE);
    const int width = text.right + 2 * 8;
    r = RECT{x, 0, x + width, client.bottom};
    x += width;
  }
  DeleteDC(hdc);
  return r;
}

// Returns the parent's answer, which matters for TCN_SELCHANGING and is ignored for TCN_SELCHANGE.
LRESULT NotifyTabParent(HWND hwnd, UINT code) {
  NMHDR nm;
  return SendNotify(hwnd, code, nm);
}

}  // namespace

LRESULT TabControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The local shared pointer keeps the state alive for the whole message, even if the parent drops
  // the window while it handles a notification.
  auto state = StateOf(hwnd);
  TabState& s = *state;
  const int count = static_cast<int>(s.captions.size());
  switch (message) {
    case TCM_INSERTITEMW: {
      const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
      // Positions outside the row are pulled to its ends: with 3 tabs, 10 appends at 3 and -1
      // inserts at 0.
      const int at = std::clamp(static_cast<int>(wParam), 0, count);
      std::u16string caption =
          item != nullptr && (item->mask & TCIF_TEXT) && item->pszText ? item->pszText : u"";
      s.captions.insert(s.captions.begin() + at, caption);
      // The first tab becomes the selected one without any notification.
      if (s.selected < 0) s.selected = 0;
      return at;
    }
    case TCM_GETITEMCOUNT:
      return count;
    case TCM_GETITEMW: {
      auto* item = reinterpret_cast<TCITEMW*>(lParam);
      const int at = static_cast<int>(wParam);
      if (item == nullptr || at < 0 || at >= count) return FALSE;
      if ((item->mask & TCIF_TEXT) && item->pszText != nullptr && item->cchTextMax > 0) {
        const std::u16string& text = s.captions[static_cast<std::size_t>(at)];
        // Leaves room for the terminator; a longer caption is cut to cchTextMax - 1 characters.
        const std::size_t n = std::min<std::size_t>(text.size(), item->cchTextMax - 1);
        std::copy_n(text.data(), n, item->pszText);
        item->pszText[n] = 0;
      }
      return TRUE;
    }
    case TCM_GETCURSEL:
      return s.selected;
    case TCM_SETCURSEL: {
      const int previous = s.selected;
      const int at = static_cast<int>(wParam);
      // A position outside the row leaves the selection as it was.
      if (at < 0 || at >= count) return -1;
      s.selected = at;
      return previous;
    }
    case TCM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      const int at = static_cast<int>(wParam);
      if (r == nullptr || at < 0 || at >= count) return FALSE;
      *r = TabRect(hwnd, s, at);
      return TRUE;
    }
    case TCM_HITTEST: {
      const auto* info = reinterpret_cast<const TCHITTESTINFO*>(lParam);
      if (info == nullptr) return -1;
      for (int i = 0; i < count; ++i) {
        RECT r = TabRect(hwnd, s, i);
        // Right and bottom edges are exclusive, so a point on the border of two tabs belongs to
        // the right one only.
        if (info->pt.x >= r.left && info->pt.x < r.right && info->pt.y >= r.top &&
            info->pt.y < r.bottom) {
          return i;
        }
      }
      return -1;
    }
    case WM_LBUTTONDOWN: {
      TCHITTESTINFO info;
      // The casts to short keep the sign, so 0xFFFF reads as -1 and not 65535.
      info.pt = POINT{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                      static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
      const int at =
          static_cast<int>(TabControlProc(hwnd, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
      if (at < 0 || at == s.selected || !IsWindowEnabled(hwnd)) return 0;
      // Sent while selected still names the old tab, so a parent that asks TCM_GETCURSEL here gets
      // the page it is leaving.
      if (NotifyTabParent(hwnd, TCN_SELCHANGING) != 0) return 0;
      s.selected = at;
      // Sent after the change, so TCM_GETCURSEL now gives the new tab.
      NotifyTabParent(hwnd, TCN_SELCHANGE);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::ui

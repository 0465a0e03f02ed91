// The date-time picker: one SYSTEMTIME (today's local time when created), optionally "none"
// with DTS_SHOWNONE, kept within the range DTM_SETRANGE gives. A value set through a script
// reaches the parent as DTN_DATETIMECHANGE, as a user's pick would; DTM_SETSYSTEMTIME itself
// does not notify. The value is kept as given: the picker does no time-zone conversion.
#include <memory>

#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/Controls.h"
#include "Platform/Win32/Windows.h"

namespace platform::ui {
namespace {

class DateTimeState : public WindowObject {
 public:
  SYSTEMTIME value{};
  bool none = false;
  bool hasMin = false;
  bool hasMax = false;
  SYSTEMTIME min{};
  SYSTEMTIME max{};
};

std::shared_ptr<DateTimeState> StateOf(HWND hwnd) {
  auto state = GetWindowObject<DateTimeState>(hwnd);
  if (!state) {
    state = std::make_shared<DateTimeState>();
    GetLocalTime(&state->value);
    AttachWindowObject(hwnd, state);
  }
  return state;
}

// A valid calendar time; the day of the week is filled in.
bool Normalize(SYSTEMTIME& time) {
  FILETIME ft;
  if (!SystemTimeToFileTime(&time, &ft)) return false;
  return FileTimeToSystemTime(&ft, &time) != FALSE;
}

LONG Compare(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  FILETIME fa, fb;
  SystemTimeToFileTime(&a, &fa);
  SystemTimeToFileTime(&b, &fb);
  return CompareFileTime(&fa, &fb);
}

}  // namespace

LRESULT DateTimePickerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto state = StateOf(hwnd);
  DateTimeState& s = *state;
  switch (message) {
    case WM_CREATE:
      return 0;
    case DTM_GETSYSTEMTIME: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (out == nullptr) return static_cast<LRESULT>(GDT_ERROR);
      if (s.none) return GDT_NONE;
      *out = s.value;
      return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME: {
      if (wParam == GDT_NONE) {
        if ((GetWindowLongPtrW(hwnd, GWL_STYLE) & DTS_SHOWNONE) == 0) return FALSE;
        s.none = true;
        return TRUE;
      }
      auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (wParam != GDT_VALID || in == nullptr) return FALSE;
      SYSTEMTIME value = *in;
      if (!Normalize(value)) return FALSE;
      if ((s.hasMin && Compare(value, s.min) < 0) || (s.hasMax && Compare(value, s.max) > 0)) {
        return FALSE;
      }
      s.value = value;
      s.none = false;
      return TRUE;
    }
    case DTM_SETRANGE: {
      auto* range = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (range == nullptr) return FALSE;
      s.hasMin = (wParam & GDTR_MIN) != 0;
      s.hasMax = (wParam & GDTR_MAX) != 0;
      if (s.hasMin) s.min = range[0];
      if (s.hasMax) s.max = range[1];
      return TRUE;
    }
    case DTM_GETRANGE: {
      auto* range = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (range == nullptr) return 0;
      if (s.hasMin) range[0] = s.min;
      if (s.hasMax) range[1] = s.max;
      return (s.hasMin ? GDTR_MIN : 0) | (s.hasMax ? GDTR_MAX : 0);
    }
    case DTM_SETFORMATW:
      return TRUE;  // nothing is shown
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::ui

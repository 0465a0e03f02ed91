// Every dialog template of every program's resource library, opened as a user would see it at
// the normal screen resolution, at 144 dots per inch and in high contrast: each text must show
// whole inside its control (wrapped where the control wraps), no two controls may overlap unless
// one is a group box or an empty panel holding the other, every control must lie inside its
// dialog, and every text drawn must be readable (contrast of at least 4.5:1 with what it is
// drawn on). What is checked is what the runtime drew: the texts come from its drawing calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Gdi/WindowPainting.h"
#include "Platform/Ui/CommCtrl.h"
#include "Platform/Ui/ControlPainter.h"
#include "Platform/Ui/Dialogs.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/Windows.h"
#include "tests/Platform/Ui/ReadableText.h"
#include "tests/Support/TestRoot.h"
#include "tests/Support/WindowGeometry.h"

namespace {

using platform::gdi::DrawnText;

struct Mode {
  const char* name;
  const char* dpi;
  bool highContrast;
};
constexpr Mode kModes[] = {
    {"normal", "96", false}, {"144 dpi", "144", false}, {"high contrast", "96", true}};

// The resource libraries of the programs: add-in, converter, desktop search, tray, launcher.
constexpr const char16_t* kLibraries[] = {u"TamberAddInRes", u"MigratorRes",
                                          u"TamberSearchUtilityRes", u"TamberSearchforArchiveRes",
                                          u"TamberSearchDealerRes"};

INT_PTR PlainDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

using tamber::test::ChildRect;
using tamber::test::Holds;
using tamber::test::Overlap;

std::u16string Shown(const std::u16string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

std::string Name(HWND control) {
  return "control " + std::to_string(GetDlgCtrlID(control)) + " (" +
         platform::Utf16ToUtf8(platform::WindowClassName(control)) + " \"" +
         platform::Utf16ToUtf8(tamber::test::TextOfWindow(control)) + "\")";
}

// A group box, or a static without text drawn behind other controls as a panel, may hold them.
bool IsContainer(HWND control) {
  const std::u16string cls = platform::WindowClassName(control);
  const DWORD style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
  if (cls == WC_BUTTONW) return (style & BS_TYPEMASK) == BS_GROUPBOX;
  return cls == WC_STATICW && tamber::test::TextOfWindow(control).empty();
}

class ResourceLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ui::AddResourceSearchFolder(TAMBER_UI_RESOURCES_DIR); }
  void TearDown() override {
    unsetenv("TAMBER_SCREEN_DPI");
    unsetenv("TAMBER_HIGH_CONTRAST");
  }

  // The faults of one template in one mode, in words.
  std::vector<std::string> Check(HINSTANCE library, int id, const std::string& picture) {
    std::vector<std::string> faults;
    HWND dialog = CreateDialogParamW(library, MAKEINTRESOURCEW(id), nullptr, PlainDialogProc, 0);
    if (dialog == nullptr) return {"does not open"};
    std::vector<HWND> controls;
    for (HWND child : platform::WindowTable::Instance().Children(dialog)) {
      // Hidden controls are shown at some time: they are checked as if shown.
      ShowWindow(child, SW_SHOW);
      controls.push_back(child);
    }
    std::vector<DrawnText> drawn;
    platform::gdi::SetTextObserver([&](const DrawnText& text) { drawn.push_back(text); });
    HDC rendering = platform::gdi::RenderWindow(dialog, platform::ui::PaintStandardControl);
    platform::gdi::SetTextObserver({});
    DeleteDC(rendering);
    // With TAMBER_SNAPSHOT_DIR set the test leaves its pictures there, for a person to look at.
    if (const char* folder = std::getenv("TAMBER_SNAPSHOT_DIR")) {
      SaveWindowToPng(dialog, std::filesystem::path(folder) / picture);
    }

    RECT client;
    GetClientRect(dialog, &client);
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const RECT a = ChildRect(dialog, controls[i]);
      if (!Holds(client, a)) faults.push_back(Name(controls[i]) + " reaches outside the dialog");
      for (std::size_t j = i + 1; j < controls.size(); ++j) {
        const RECT b = ChildRect(dialog, controls[j]);
        if (!Overlap(a, b)) continue;
        if ((IsContainer(controls[i]) && Holds(a, b)) ||
            (IsContainer(controls[j]) && Holds(b, a))) {
          continue;
        }
        faults.push_back(Name(controls[i]) + " overlaps " + Name(controls[j]));
      }
      const std::u16string text = Shown(tamber::test::TextOfWindow(controls[i]));
      if (text.empty()) continue;
      bool seen = false;
      for (const DrawnText& d : drawn) {
        if (d.window != controls[i] || d.text != text) continue;
        seen = true;
        if (!d.fits) faults.push_back(Name(controls[i]) + " does not fit its text");
      }
      if (!seen) faults.push_back(Name(controls[i]) + " does not show its text");
    }
    for (const DrawnText& d : drawn) {
      const double ratio = tamber::test::ContrastRatio(d.color, d.background);
      if (ratio < 4.5) {
        std::ostringstream line;
        line << "\"" << platform::Utf16ToUtf8(d.text) << "\" has contrast " << ratio;
        faults.push_back(line.str());
      }
    }
    DestroyWindow(dialog);
    return faults;
  }

  tamber::test::TestRoot m_root;
};

TEST_F(ResourceLayoutTest, EveryTemplateShowsItsTextsWholeReadableAndApartInEveryMode) {
  std::vector<std::string> faults;
  for (const char16_t* name : kLibraries) {
    HMODULE library = LoadLibraryW(name);
    ASSERT_NE(library, nullptr) << platform::Utf16ToUtf8(name);
    auto module = platform::ui::FindResourceModule(library);
    ASSERT_TRUE(module);
    EXPECT_FALSE(module->DialogIds().empty()) << platform::Utf16ToUtf8(name);
    for (const Mode& mode : kModes) {
      setenv("TAMBER_SCREEN_DPI", mode.dpi, 1);
      if (mode.highContrast) {
        setenv("TAMBER_HIGH_CONTRAST", "1", 1);
      } else {
        unsetenv("TAMBER_HIGH_CONTRAST");
      }
      for (int id : module->DialogIds()) {
        const std::string picture = "template-" + platform::Utf16ToUtf8(name) + "-" +
                                    std::to_string(id) + "-" + mode.dpi +
                                    (mode.highContrast ? "-hc" : "") + ".png";
        for (const std::string& fault : Check(library, id, picture)) {
          faults.push_back(platform::Utf16ToUtf8(name) + " dialog " + std::to_string(id) + ", " +
                           mode.name + ": " + fault);
        }
      }
    }
    FreeLibrary(library);
  }
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << all;
}

// The rule the layouts rely on: a dialog unit is a quarter of the dialog font's average
// character width across and an eighth of its height down, and both grow with the resolution,
// so a dialog made from a template grows with them.
TEST_F(ResourceLayoutTest, DialogUnitsFollowTheDialogFontAtEachResolution) {
  HMODULE library = LoadLibraryW(u"TamberAddInRes");
  ASSERT_NE(library, nullptr);
  const RECT units = platform::ui::FindResourceModule(library)->FindDialog(159)->rect;
  SIZE sizes[2];
  for (int i = 0; i < 2; ++i) {
    setenv("TAMBER_SCREEN_DPI", i == 0 ? "96" : "144", 1);
    const LONG base = GetDialogBaseUnits();
    RECT r{0, 0, 4, 8};
    MapDialogRect(nullptr, &r);
    EXPECT_EQ(r.right, LOWORD(static_cast<DWORD>(base)));
    EXPECT_EQ(r.bottom, HIWORD(static_cast<DWORD>(base)));
    HWND dialog = CreateDialogParamW(library, MAKEINTRESOURCEW(159), nullptr, PlainDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    RECT client;
    GetClientRect(dialog, &client);
    RECT expected = units;
    MapDialogRect(dialog, &expected);
    EXPECT_EQ(client.right, expected.right - expected.left);
    EXPECT_EQ(client.bottom, expected.bottom - expected.top);
    sizes[i] = SIZE{client.right, client.bottom};
    DestroyWindow(dialog);
  }
  EXPECT_GE(sizes[0].cy, units.bottom - units.top);  // an 8-point font: 13 or more pixels a line
  // The font grows by half; its line height by about as much (the face's own spacing rounds it).
  EXPECT_NEAR(sizes[1].cx, sizes[0].cx * 1.5, sizes[0].cx * 0.1);
  EXPECT_GT(sizes[1].cy, sizes[0].cy * 1.3);
  FreeLibrary(library);
}

// The timeline's four choices are two pairs: the day or the range, and the message date or the
// archiving date. A click in one pair leaves the other pair alone.
TEST_F(ResourceLayoutTest, TimelineChoicesFormTwoRadioGroups) {
  HMODULE library = LoadLibraryW(u"TamberSearchUtilityRes");
  ASSERT_NE(library, nullptr);
  HWND page = CreateDialogParamW(library, MAKEINTRESOURCEW(2243), nullptr, PlainDialogProc, 0);
  ASSERT_NE(page, nullptr);
  auto checked = [&](int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; };
  auto click = [&](int id) { SendDlgItemMessageW(page, id, BM_CLICK, 0, 0); };
  click(1006);  // one day
  click(1031);  // received between
  click(1005);  // date range
  EXPECT_FALSE(checked(1006));
  EXPECT_TRUE(checked(1005));
  EXPECT_TRUE(checked(1031)) << "Date range must not untick Received between";
  click(1032);  // archived between
  EXPECT_FALSE(checked(1031));
  EXPECT_TRUE(checked(1032));
  EXPECT_TRUE(checked(1005)) << "Archived between must not untick Date range";
  DestroyWindow(page);
  FreeLibrary(library);
}

}  // namespace

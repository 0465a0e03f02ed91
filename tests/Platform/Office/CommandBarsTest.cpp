// The command bars as an add-in builds them and a user sees and presses them: controls of each
// kind, Click reaching the advised dispatch sinks with the button and a cancel flag, presses of
// disabled or hidden controls refused, deleted bars and controls answering E_FAIL.
#include <gtest/gtest.h>

#include "Platform/Com/DispEventSink.h"
#include "Platform/Office/CommandBarObjects.h"

namespace platform::office {
namespace {

using namespace Office;

// Each test builds a Bar, a visible toolbar named "Tools" in a fresh CommandBarsObject, and fills
// it through the calls an add-in makes. Integer, Text and None wrap the VARIANT arguments of those
// calls. The outcome is then read back from the user's side, with FindControl for a single control
// and Describe for the whole layout, or through the HRESULTs of the objects still held.
VARIANT Integer(long value) {
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// A text argument, freed when it goes.
struct Text {
  explicit Text(const char16_t* text) {
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
  }
  ~Text() { VariantClear(&v); }
  // The copy carries the same BSTR pointer, which the destructor frees. A temporary Text lives
  // until the call it is passed to has returned, so the callee may read the string but must copy
  // it to keep it.
  operator VARIANT() const { return v; }
  VARIANT v;
};

// Stands for an optional argument left out, such as the position or the name of a bar.
VARIANT None() {
  VARIANT v;
  v.vt = VT_EMPTY;
  return v;
}

// The collection is made by its member initialiser, so it exists when the constructor body adds
// the bar. The checks are EXPECT because ASSERT cannot be used in a constructor or in a function
// that returns a value, such as Add.
struct Bar {
  ComPtr<CommandBarsObject> bars = MakeCom<CommandBarsObject>();
  ComPtr<CommandBar> bar;
  ComPtr<CommandBarControls> controls;

  Bar() {
    CommandBar* made = nullptr;
    EXPECT_EQ(bars->Add(Text(u"Tools"), Integer(msoBarTop), None(), None(), &made), S_OK);
    bar = ComPtr<CommandBar>(made);
    // Controls of a hidden bar are found but not usable, so tests that press one need this.
    bar->put_Visible(VARIANT_TRUE);
    CommandBarControls* list = nullptr;
    bar->get_Controls(&list);
    controls = ComPtr<CommandBarControls>(list);
  }
  // The list is a parameter so that the same helper fills the bar itself or the inside of a popup.
  ComPtr<CommandBarControl> Add(CommandBarControls* where, MsoControlType type,
                                const char16_t* caption) {
    CommandBarControl* made = nullptr;
    EXPECT_EQ(where->Add(Integer(type), None(), None(), None(), None(), &made), S_OK);
    ComPtr<CommandBarControl> control(made);
    control->PutCaption(caption);
    return control;
  }
};

TEST(CommandBarsTest, ClickReachesAdvisedSinksWithTheButtonAndACancelFlag) {
  Bar toolbar;
  auto control = toolbar.Add(toolbar.controls.get(), msoControlButton, u"Archive Now");
  int clicks = 0;
  IDispatch* clicked = nullptr;
  bool cancelFlagGiven = false;
  auto sink = MakeCom<DispEventSink>(DIID__CommandBarButtonEvents, [&](DISPID id, DISPPARAMS* p) {
    // DISPPARAMS holds arguments in reverse order: the button, the first parameter, is rgvarg[1],
    // and the cancel flag, the last, is rgvarg[0].
    if (id != DISPID_CommandBarButtonClick || p->cArgs != 2) return DISP_E_MEMBERNOTFOUND;
    ++clicks;
    // Kept without a reference, for the comparison below only; control keeps the button alive
    // until then.
    clicked = p->rgvarg[1].pdispVal;
    cancelFlagGiven = p->rgvarg[0].vt == (VT_BOOL | VT_BYREF) && p->rgvarg[0].pboolVal != nullptr;
    return S_OK;
  });
  ASSERT_EQ(sink->DispEventAdvise(control.get()), S_OK);
  // The caption was set as "Archive Now", so this also shows that the search ignores case.
  auto found = toolbar.bars->FindControl(u"ARCHIVE NOW");
  ASSERT_TRUE(found && found->usable);
  found->control->Execute();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(clicked, static_cast<IDispatch*>(control.get()));
  EXPECT_TRUE(cancelFlagGiven);
  ASSERT_EQ(sink->DispEventUnadvise(control.get()), S_OK);
  // The sink is no longer advised, so the count must stay at 1.
  control->Execute();
  EXPECT_EQ(clicks, 1);
}

TEST(CommandBarsTest, AControlIsUsableOnlyWhenItAndEverythingAboveItIsEnabledAndVisible) {
  // Every row after the first switches off exactly one condition, so a failure points at the level
  // that was ignored.
  const struct {
    const char* what;
    bool barVisible, popupEnabled, itemEnabled, itemVisible;
    bool usable;
  } cases[] = {{"all on", true, true, true, true, true},
               {"bar hidden", false, true, true, true, false},
               {"popup disabled", true, false, true, true, false},
               {"item disabled", true, true, false, true, false},
               {"item hidden", true, true, true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bar toolbar;
    // Overrides the visible state set by Bar's constructor.
    toolbar.bar->put_Visible(c.barVisible ? VARIANT_TRUE : VARIANT_FALSE);
    auto popup = toolbar.Add(toolbar.controls.get(), msoControlPopup, u"Archiving");
    popup->PutEnabled(c.popupEnabled ? VARIANT_TRUE : VARIANT_FALSE);
    CommandBarControls* items = nullptr;
    static_cast<CommandBarPopup*>(popup.get())->get_Controls(&items);
    ComPtr<CommandBarControls> itemList(items);
    auto item = toolbar.Add(itemList.get(), msoControlButton, u"Pause");
    item->PutEnabled(c.itemEnabled ? VARIANT_TRUE : VARIANT_FALSE);
    item->PutVisible(c.itemVisible ? VARIANT_TRUE : VARIANT_FALSE);
    auto found = toolbar.bars->FindControl(u"Pause");
    // An unusable control is still found; only its usable flag tells it from one that can be
    // pressed.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->usable, c.usable);
  }
}

TEST(CommandBarsTest, DeletedBarsAndControlsAnswerEFailAndLeaveTheCollection) {
  Bar toolbar;
  auto edit = toolbar.Add(toolbar.controls.get(), msoControlEdit, u"");
  int width = 0;
  ASSERT_EQ(edit->get_Width(&width), S_OK);
  EXPECT_EQ(width, kDefaultEditWidth);
  auto button = toolbar.Add(toolbar.controls.get(), msoControlButton, u"Search");
  ASSERT_EQ(button->Delete(None()), S_OK);
  // The object outlives its deletion because button still holds it, and each later call has to
  // notice that.
  EXPECT_EQ(button->put_Caption(nullptr), E_FAIL);
  int count = 0;
  toolbar.controls->get_Count(&count);
  // The edit box is the one left.
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(toolbar.bars->FindControl(u"Search"));

  CommandBar* duplicate = nullptr;
  // "tools" clashes with the existing "Tools", as bar names are compared without case.
  EXPECT_EQ(toolbar.bars->Add(Text(u"tools"), None(), None(), None(), &duplicate), E_INVALIDARG);
  ASSERT_EQ(toolbar.bar->Delete(), S_OK);
  VARIANT_BOOL visible;
  EXPECT_EQ(toolbar.bar->get_Visible(&visible), E_FAIL);
  // GetTop has no HRESULT to return, so the failure that get_Visible reports as E_FAIL arrives
  // here as an exception.
  EXPECT_THROW(toolbar.bar->GetTop(), _com_error);
  toolbar.bars->get_Count(&count);
  // count was 1 before the call, so 0 shows that a value was really written.
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(toolbar.bars->Describe().empty());
}

TEST(CommandBarsTest, DescribeShowsEachControlAsAUserSeesIt) {
  Bar toolbar;
  auto status = toolbar.Add(toolbar.controls.get(), msoControlButton, u"Ready");
  static_cast<CommandBarButton*>(status.get())->PutStyle(msoButtonIconAndCaption);
  auto edit = toolbar.Add(toolbar.controls.get(), msoControlEdit, u"");
  edit->PutEnabled(VARIANT_FALSE);
  // Controls follow their bar in the order they were added, indented by two spaces. The width of
  // 100 is the default, as the test sets none.
  std::vector<std::string> expected = {"toolbar \"Tools\" at the top, row 0, visible",
                                       "  button \"Ready\" enabled, icon and caption",
                                       "  edit box disabled, width 100"};
  EXPECT_EQ(toolbar.bars->Describe(), expected);
}

}  // namespace
}  // namespace platform::office

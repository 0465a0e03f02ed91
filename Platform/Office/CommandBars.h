// Stands in for the command-bar interfaces of the Office type library as the mail client hands
// them out: CommandBars (the explorer's bars), CommandBar, CommandBarControls, CommandBarControl
// and its three kinds the add-in makes (button, popup, edit box), with the properties the add-in
// reads and writes, and the button's Click event interface. Every property has the raw form
// (get_X / put_X answering an HRESULT) and the wrapper form (GetX / PutX) that throws _com_error
// for a failed call, as the compiler's type-library wrappers do. Interfaces only: the objects live
// in Platform/Office/CommandBarObjects.h. Not provided: menus, docking by drag, accelerators,
// combo-box lists, faces by id (FaceId).
#pragma once

#include "Platform/Com/ComError.h"
#include "Platform/Com/Dispatch.h"
#include "Platform/Office/PictureDisp.h"

namespace Office {

enum MsoControlType : long {
  msoControlButton = 1,
  msoControlEdit = 2,
  msoControlDropdown = 3,
  msoControlComboBox = 4,
  msoControlPopup = 10,
};

enum MsoButtonStyle : long {
  msoButtonAutomatic = 0,
  msoButtonIcon = 1,
  msoButtonCaption = 2,
  msoButtonIconAndCaption = 3,
};

enum MsoBarPosition : long {
  msoBarLeft = 0,
  msoBarTop = 1,
  msoBarRight = 2,
  msoBarBottom = 3,
  msoBarFloating = 4,
  msoBarPopup = 5,
};

// The button's Click event: dispatch identifier 1, arguments (the button as IDispatch, pointer to
// a VARIANT_BOOL that cancels the default action), no result.
inline constexpr DISPID DISPID_CommandBarButtonClick = 1;
inline constexpr IID DIID__CommandBarButtonEvents = {
    0x000C0351, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_CommandBars = {
    0x000C0302, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_CommandBar = {
    0x000C0304, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_CommandBarControls = {
    0x000C0306, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_CommandBarControl = {
    0x000C0308, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID__CommandBarButton = {
    0x000C030E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_CommandBarPopup = {
    0x000C030A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID__CommandBarComboBox = {
    0x000C030C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Turns a failed raw call into the wrapper's exception.
inline void CheckResult(HRESULT hr) {
  if (FAILED(hr)) _com_issue_error(hr);
}

// The wrapper form of a raw property read: the value, or _com_error for a failed call.
template <class T, class Object>
T GetChecked(Object* object, HRESULT (Object::*get)(T*)) {
  T value{};
  CheckResult((object->*get)(&value));
  return value;
}

struct CommandBarControls;

struct CommandBarControl : IDispatch {
  virtual HRESULT get_Caption(BSTR* caption) = 0;
  virtual HRESULT put_Caption(BSTR caption) = 0;
  virtual HRESULT get_Enabled(VARIANT_BOOL* enabled) = 0;
  virtual HRESULT put_Enabled(VARIANT_BOOL enabled) = 0;
  virtual HRESULT get_Visible(VARIANT_BOOL* visible) = 0;
  virtual HRESULT put_Visible(VARIANT_BOOL visible) = 0;
  virtual HRESULT get_Tag(BSTR* tag) = 0;
  virtual HRESULT put_Tag(BSTR tag) = 0;
  virtual HRESULT get_TooltipText(BSTR* text) = 0;
  virtual HRESULT put_TooltipText(BSTR text) = 0;
  virtual HRESULT get_BeginGroup(VARIANT_BOOL* begins) = 0;
  virtual HRESULT put_BeginGroup(VARIANT_BOOL begins) = 0;
  virtual HRESULT get_Type(MsoControlType* type) = 0;
  virtual HRESULT get_Width(int* width) = 0;
  virtual HRESULT put_Width(int width) = 0;
  // Removes the control from its bar; later calls on it fail with E_FAIL.
  virtual HRESULT Delete(VARIANT temporary) = 0;
  // Raises the control's action as a user's click would (buttons: the Click event).
  virtual HRESULT Execute() = 0;

  std::u16string GetCaption() {
    BSTR text = nullptr;
    CheckResult(get_Caption(&text));
    std::u16string caption = text ? std::u16string(text, SysStringLen(text)) : std::u16string();
    SysFreeString(text);
    return caption;
  }
  void PutCaption(const char16_t* caption) {
    BSTR text = SysAllocString(caption);
    HRESULT hr = put_Caption(text);
    SysFreeString(text);
    CheckResult(hr);
  }
  VARIANT_BOOL GetEnabled() { return GetChecked(this, &CommandBarControl::get_Enabled); }
  void PutEnabled(VARIANT_BOOL enabled) { CheckResult(put_Enabled(enabled)); }
  void PutTooltipText(const char16_t* text) {
    BSTR value = SysAllocString(text);
    HRESULT hr = put_TooltipText(value);
    SysFreeString(value);
    CheckResult(hr);
  }
  void PutTag(const char16_t* tag) {
    BSTR value = SysAllocString(tag);
    HRESULT hr = put_Tag(value);
    SysFreeString(value);
    CheckResult(hr);
  }
  void PutBeginGroup(VARIANT_BOOL begins) { CheckResult(put_BeginGroup(begins)); }
  VARIANT_BOOL GetVisible() { return GetChecked(this, &CommandBarControl::get_Visible); }
  void PutVisible(VARIANT_BOOL visible) { CheckResult(put_Visible(visible)); }
};

struct _CommandBarButton : CommandBarControl {
  virtual HRESULT get_Style(MsoButtonStyle* style) = 0;
  virtual HRESULT put_Style(MsoButtonStyle style) = 0;
  // The picture and the mask share the caller's picture object (a new reference each).
  virtual HRESULT get_Picture(IPictureDisp** picture) = 0;
  virtual HRESULT put_Picture(IPictureDisp* picture) = 0;
  virtual HRESULT get_Mask(IPictureDisp** mask) = 0;
  virtual HRESULT put_Mask(IPictureDisp* mask) = 0;
  // A built-in face of the client by number (the stand-in keeps the number only).
  virtual HRESULT get_FaceId(int* face) = 0;
  virtual HRESULT put_FaceId(int face) = 0;

  MsoButtonStyle GetStyle() { return GetChecked(this, &_CommandBarButton::get_Style); }
  void PutStyle(MsoButtonStyle style) { CheckResult(put_Style(style)); }
  void PutPicture(IPictureDisp* picture) { CheckResult(put_Picture(picture)); }
  void PutMask(IPictureDisp* mask) { CheckResult(put_Mask(mask)); }
};
using CommandBarButton = _CommandBarButton;

struct CommandBarPopup : CommandBarControl {
  virtual HRESULT get_Controls(CommandBarControls** controls) = 0;
};

// The edit box (msoControlEdit) and the combo box share this interface; the edit box has no list.
struct _CommandBarComboBox : CommandBarControl {
  virtual HRESULT get_Text(BSTR* text) = 0;
  virtual HRESULT put_Text(BSTR text) = 0;

  std::u16string GetText() {
    BSTR value = nullptr;
    CheckResult(get_Text(&value));
    std::u16string text = value ? std::u16string(value, SysStringLen(value)) : std::u16string();
    SysFreeString(value);
    return text;
  }
};
using CommandBarComboBox = _CommandBarComboBox;

struct CommandBarControls : IDispatch {
  // Adds a control of |type| before the 1-based position |before| (VT_EMPTY: at the end).
  // |id|, |parameter| and |temporary| are accepted as the client takes them. The new control
  // (a new reference) answers the interface of its kind through QueryInterface.
  virtual HRESULT Add(VARIANT type, VARIANT id, VARIANT parameter, VARIANT before,
                      VARIANT temporary, CommandBarControl** control) = 0;
  virtual HRESULT get_Count(int* count) = 0;
  // 1-based index (VT_I4) or caption (VT_BSTR); E_INVALIDARG when there is none.
  virtual HRESULT get_Item(VARIANT index, CommandBarControl** control) = 0;
};

struct CommandBar : IDispatch {
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_Controls(CommandBarControls** controls) = 0;
  virtual HRESULT get_Visible(VARIANT_BOOL* visible) = 0;
  virtual HRESULT put_Visible(VARIANT_BOOL visible) = 0;
  virtual HRESULT get_Enabled(VARIANT_BOOL* enabled) = 0;
  virtual HRESULT put_Enabled(VARIANT_BOOL enabled) = 0;
  virtual HRESULT get_Top(int* top) = 0;
  virtual HRESULT put_Top(int top) = 0;
  virtual HRESULT get_Left(int* left) = 0;
  virtual HRESULT put_Left(int left) = 0;
  virtual HRESULT get_RowIndex(int* row) = 0;
  virtual HRESULT put_RowIndex(int row) = 0;
  virtual HRESULT get_Position(MsoBarPosition* position) = 0;
  virtual HRESULT put_Position(MsoBarPosition position) = 0;
  // Removes the bar from its collection; later calls on it fail with E_FAIL.
  virtual HRESULT Delete() = 0;

  VARIANT_BOOL GetVisible() { return GetChecked(this, &CommandBar::get_Visible); }
  int GetTop() { return GetChecked(this, &CommandBar::get_Top); }
  int GetLeft() { return GetChecked(this, &CommandBar::get_Left); }
  int GetRowIndex() { return GetChecked(this, &CommandBar::get_RowIndex); }
  MsoBarPosition GetPosition() { return GetChecked(this, &CommandBar::get_Position); }
};

struct CommandBars : IDispatch {
  // A new bar named |name| at |position| (VT_I4 MsoBarPosition, VT_EMPTY: top). E_INVALIDARG
  // when a bar of that name exists.
  virtual HRESULT Add(VARIANT name, VARIANT position, VARIANT menuBar, VARIANT temporary,
                      CommandBar** bar) = 0;
  virtual HRESULT get_Count(int* count) = 0;
  // 1-based index (VT_I4) or name (VT_BSTR); E_INVALIDARG when there is none.
  virtual HRESULT get_Item(VARIANT index, CommandBar** bar) = 0;
};

}  // namespace Office

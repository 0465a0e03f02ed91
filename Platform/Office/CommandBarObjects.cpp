// The command-bar objects: one small class per kind, each guarding its state with its own lock.
#include "Platform/Office/CommandBarObjects.h"

#include "Platform/Ui/ControlText.h"
#include "Platform/Win32/CaseMapping.h"
#include "Platform/Win32/TextConversion.h"
#include "Platform/Win32/Windows.h"

namespace platform::office {
namespace {

using namespace Office;

// Takes the length from the BSTR itself rather than from a terminator, so embedded nulls survive.
// A null BSTR counts as the empty string.
std::u16string TextOf(BSTR text) {
  return text ? std::u16string(text, SysStringLen(text)) : std::u16string();
}

// Allocates a new BSTR that the caller must free. The getters call it inside Read, so the text is
// copied while the lock still protects it.
HRESULT Hand(BSTR* out, const std::u16string& text) {
  if (out == nullptr) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return S_OK;
}

// Compares unit by unit through ToUpper16, so texts of different length are unequal at once. Bar
// names and control captions are both looked up with it.
bool SameCaption(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ToUpper16(a[i]) != ToUpper16(b[i])) return false;
  return true;
}

// An argument that names a position or index: VT_I2/VT_I4, else nullopt.
std::optional<long> IntegerOf(const VARIANT& value) {
  // VT_I4 and VT_INT hold the same 32-bit value, so lVal serves for both. Other types give
  // nullopt, which lets callers fall back to a default or go on to try the argument as a string.
  if (value.vt == VT_I4 || value.vt == VT_INT) return value.lVal;
  if (value.vt == VT_I2) return value.iVal;
  return std::nullopt;
}

// The state every control shares.
struct ControlState {
  std::u16string caption, tag, tooltip;
  bool enabled = true;
  bool visible = true;
  bool beginGroup = false;
  // Set once by Delete and not cleared again. Read and Write test it under the lock, which is how
  // a reference held after the deletion gets E_FAIL instead of stale state.
  bool deleted = false;
  // Zero means no width of its own; ControlList::Add then reserves kButtonWidth for the control
  // when it places a later one.
  int width = 0;
  // Laid out on the bar's window |host| at (left, top) of its client area; no host inside popups.
  HWND host = nullptr;
  int left = 0, top = 0;
};

// The layout of the bars: every control one row high, a control without a width of its own
// as wide as a button.
constexpr int kControlHeight = 22;
constexpr int kButtonWidth = 50;

// Laying a control out on its bar, done by the control list that takes it.
class Placeable {
 public:
  virtual void Place(HWND host, int left, int top) = 0;
  // The bar is gone: the control's window (if any) goes with it.
  virtual void Unplace() {}

 protected:
  // Protected and not virtual, so a control cannot be deleted through a Placeable pointer. Its
  // lifetime belongs to the COM reference count alone.
  ~Placeable() = default;
};

class ControlList;

// The common part of the four kinds of control.
template <class Interface>
class ControlBase : public DispatchObject<Interface>, public Placeable {
 public:
  explicit ControlBase(MsoControlType type) : m_type(type) {}

  void Place(HWND host, int left, int top) override {
    std::lock_guard lock(m_lock);
    m_state.host = host;
    m_state.left = left;
    m_state.top = top;
  }
  HRESULT get_Left(int* left) override { return ScreenPoint(left, nullptr); }
  HRESULT get_Top(int* top) override { return ScreenPoint(nullptr, top); }
  HRESULT get_Height(int* height) override {
    if (height == nullptr) return E_POINTER;
    return Read([&] {
      *height = m_state.host ? kControlHeight : 0;
      return S_OK;
    });
  }
  HRESULT SetFocus() override {
    return Read([] { return S_OK; });
  }

  HRESULT get_Caption(BSTR* caption) override {
    return Read([&] { return Hand(caption, m_state.caption); });
  }
  HRESULT put_Caption(BSTR caption) override {
    return Write([&] { m_state.caption = TextOf(caption); });
  }
  HRESULT get_Enabled(VARIANT_BOOL* enabled) override { return Flag(enabled, m_state.enabled); }
  HRESULT put_Enabled(VARIANT_BOOL enabled) override {
    return Write([&] { m_state.enabled = enabled != VARIANT_FALSE; });
  }
  HRESULT get_Visible(VARIANT_BOOL* visible) override { return Flag(visible, m_state.visible); }
  HRESULT put_Visible(VARIANT_BOOL visible) override {
    return Write([&] { m_state.visible = visible != VARIANT_FALSE; });
  }
  HRESULT get_Tag(BSTR* tag) override {
    return Read([&] { return Hand(tag, m_state.tag); });
  }
  HRESULT put_Tag(BSTR tag) override {
    return Write([&] { m_state.tag = TextOf(tag); });
  }
  HRESULT get_TooltipText(BSTR* text) override {
    return Read([&] { return Hand(text, m_state.tooltip); });
  }
  HRESULT put_TooltipText(BSTR text) override {
    return Write([&] { m_state.tooltip = TextOf(text); });
  }
  HRESULT get_BeginGroup(VARIANT_BOOL* begins) override { return Flag(begins, m_state.beginGroup); }
  HRESULT put_BeginGroup(VARIANT_BOOL begins) override {
    return Write([&] { m_state.beginGroup = begins != VARIANT_FALSE; });
  }
  HRESULT get_Type(MsoControlType* type) override {
    // Needs no lock, because m_type is const. It also answers for a deleted control, which lets
    // the walkers below ask for the type without handling a failure.
    if (type == nullptr) return E_POINTER;
    *type = m_type;
    return S_OK;
  }
  HRESULT get_Width(int* width) override {
    if (width == nullptr) return E_POINTER;
    return Read([&] {
      *width = m_state.width;
      return S_OK;
    });
  }
  HRESULT put_Width(int width) override {
    if (width < 0) return E_INVALIDARG;
    return Write([&] { m_state.width = width; });
  }
  // Only marks the control. It stays in its list's vector, where ControlList::Live filters it out,
  // and the object itself lives on until the last reference is released.
  HRESULT Delete(VARIANT) override {
    return Write([&] { m_state.deleted = true; });
  }
  HRESULT Execute() override { return S_OK; }

  // Hands out a copy so that the caller can use the values after the lock is released. Unlike
  // Read, it also answers for a deleted control.
  ControlState State() {
    std::lock_guard lock(m_lock);
    return m_state;
  }

 protected:
  bool Implements(REFIID iid) const override {
    return iid == IID_IDispatch || iid == IID_CommandBarControl || iid == KindIid();
  }
  // The interface of the concrete kind. Implements adds it to the two interfaces that all the
  // kinds answer.
  virtual const IID& KindIid() const = 0;

  // Runs |fn| under the lock and passes on its result, or answers E_FAIL without running it once
  // the control is deleted. The mutex is not recursive, so |fn| must not call State, Read, Write
  // or a property of the same control.
  template <class Fn>
  HRESULT Read(Fn fn) {
    std::lock_guard lock(m_lock);
    if (m_state.deleted) return E_FAIL;
    return fn();
  }
  // The counterpart of Read for changes, with the same ban on calling locking members from |fn|.
  // Here |fn| has no result, so arguments must be validated before the call, as put_Width does.
  template <class Fn>
  HRESULT Write(Fn fn) {
    std::lock_guard lock(m_lock);
    if (m_state.deleted) return E_FAIL;
    fn();
    return S_OK;
  }
  // Serves both get_Left and get_Top, each passing null for the coordinate it does not want. Both
  // null means that the caller of the property passed a null pointer.
  HRESULT ScreenPoint(int* x, int* y) {
    if (x == nullptr && y == nullptr) return E_POINTER;
    return Read([&] {
      POINT point{m_state.left, m_state.top};
      // The stored position is relative to the bar's client area. With the client origin at (10,
      // 40) on the screen, a control stored at (150, 0) answers (160, 40). Without a host window
      // there is nothing to convert from, so the answer is (0, 0).
      if (m_state.host)
        ClientToScreen(m_state.host, &point);
      else
        point = POINT{0, 0};
      if (x) *x = point.x;
      if (y) *y = point.y;
      return S_OK;
    });
  }
  // |value| is a reference to the field on purpose: the caller only binds it, and the read happens
  // inside Read, under the lock. Passing a bool by value would read the field before the lock is
  // taken.
  HRESULT Flag(VARIANT_BOOL* out, const bool& value) {
    if (out == nullptr) return E_POINTER;
    return Read([&] {
      *out = value ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    });
  }

  std::mutex m_lock;  // guards m_state and the state of the derived kinds
  ControlState m_state;

 private:
  const MsoControlType m_type;
};

class ButtonObject final : public ControlBase<_CommandBarButton> {
 public:
  ButtonObject() : ControlBase(msoControlButton) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    // The connection point container is a separate object made over m_clicks, the same list that
    // Execute raises on. This is how a sink advised through the container gets the clicks of this
    // button.
    if (object != nullptr && iid == IID_IConnectionPointContainer) {
      *object = MakeConnectionPointContainer(this, DIID__CommandBarButtonEvents, m_clicks);
      return S_OK;
    }
    return ControlBase::QueryInterface(iid, object);
  }
  HRESULT get_Style(MsoButtonStyle* style) override {
    if (style == nullptr) return E_POINTER;
    return Read([&] {
      *style = m_style;
      return S_OK;
    });
  }
  HRESULT put_Style(MsoButtonStyle style) override {
    // This check also protects Look, which uses m_style as an index into its array of four names.
    if (style < msoButtonAutomatic || style > msoButtonIconAndCaption) return E_INVALIDARG;
    return Write([&] { m_style = style; });
  }
  HRESULT get_Picture(IPictureDisp** picture) override { return Give(picture, m_picture); }
  HRESULT put_Picture(IPictureDisp* picture) override { return Take(picture, m_picture); }
  HRESULT get_Mask(IPictureDisp** mask) override { return Give(mask, m_mask); }
  HRESULT put_Mask(IPictureDisp* mask) override { return Take(mask, m_mask); }
  HRESULT get_FaceId(int* face) override {
    if (face == nullptr) return E_POINTER;
    return Read([&] {
      *face = m_faceId;
      return S_OK;
    });
  }
  HRESULT put_FaceId(int face) override {
    return Write([&] { m_faceId = face; });
  }

  // The press: Click reaches every advised sink with (this button, cancel flag).
  HRESULT Execute() override {
    // An empty Read serves as the test for deletion. The lock is released again before the event
    // goes out, so a sink may read or change this button from its Click handler without a
    // deadlock.
    if (Read([] { return S_OK; }) != S_OK) return E_FAIL;
    VARIANT args[2];
    VARIANT_BOOL cancel = VARIANT_FALSE;
    // DISPPARAMS holds the arguments in reverse order: the last element is the first parameter. So
    // the button goes into args[1] and the cancel flag into args[0].
    args[1].vt = VT_DISPATCH;
    args[1].pdispVal = this;
    args[0].vt = VT_BOOL | VT_BYREF;
    // Points to a local variable, so it is valid only while Raise runs. The value a sink writes
    // there is not used afterwards.
    args[0].pboolVal = &cancel;
    DISPPARAMS params;
    params.rgvarg = args;
    params.cArgs = 2;
    m_clicks->Raise(DISPID_CommandBarButtonClick, &params);
    return S_OK;
  }

  std::string Look() {
    std::lock_guard lock(m_lock);
    const char* styles[] = {"automatic", "icon", "caption", "icon and caption"};
    std::string text = std::string(", ") + styles[m_style];
    if (m_picture) text += ", picture";
    if (m_mask) text += ", mask";
    return text;
  }

 protected:
  const IID& KindIid() const override { return IID__CommandBarButton; }

 private:
  // |held| is bound by reference and copied only under the lock, so a put on another thread cannot
  // release the picture in between. The copy adds a reference and Detach passes it to the caller;
  // with no picture set, the caller gets null.
  HRESULT Give(IPictureDisp** out, const ComPtr<IPictureDisp>& held) {
    if (out == nullptr) return E_POINTER;
    return Read([&] {
      *out = ComPtr<IPictureDisp>(held).Detach();
      return S_OK;
    });
  }
  HRESULT Take(IPictureDisp* picture, ComPtr<IPictureDisp>& held) {
    return Write([&] { held = ComPtr<IPictureDisp>::Share(picture); });
  }

  MsoButtonStyle m_style = msoButtonAutomatic;
  ComPtr<IPictureDisp> m_picture, m_mask;
  int m_faceId = 0;
  std::shared_ptr<ConnectionPointList> m_clicks = std::make_shared<ConnectionPointList>();
};

// The edit box. On a bar it has a window of the class "RichEdit20W" (made on the thread that adds
// the box, so a CBT hook of that thread sees it) where the user types; like the client's own box,
// it takes the typed text as its Text when the user presses Enter or leaves the box.
class EditObject final : public ControlBase<_CommandBarComboBox> {
 public:
  explicit EditObject(MsoControlType type) : ControlBase(type) {
    m_state.width = kDefaultEditWidth;
  }
  // The window keeps a raw pointer to this object in its user data, so it must not outlive the
  // object.
  ~EditObject() override { DestroyEditWindow(); }

  // The position is stored first, as put_Width later needs it to move the window. Inside a popup
  // the host is null and the box stays without a window; its Text can then be set only through
  // put_Text.
  void Place(HWND host, int left, int top) override {
    ControlBase::Place(host, left, top);
    if (host == nullptr) return;
    RegisterEditClass();
    // State takes and releases the lock before the window is made. CreateWindowExW sends messages
    // to WindowProc before it returns, so the lock must be free by then.
    int width = State().width;
    m_window = CreateWindowExW(0, kRichEditClass, u"", WS_CHILD | WS_VISIBLE, left, top, width,
                               kControlHeight, host, nullptr, nullptr, this);
  }
  HRESULT get_Text(BSTR* text) override {
    return Read([&] { return Hand(text, m_text); });
  }
  HRESULT put_Text(BSTR text) override {
    return Write([&] { m_text = TextOf(text); });
  }
  HRESULT put_Width(int width) override {
    HRESULT hr = ControlBase::put_Width(width);
    // Read after the base class has released the lock, since MoveWindow also sends messages
    // synchronously. The new width is kept even if the box has no window.
    ControlState state = State();
    if (SUCCEEDED(hr) && m_window)
      MoveWindow(m_window, state.left, state.top, width, kControlHeight, TRUE);
    return hr;
  }
  HRESULT SetFocus() override {
    if (Read([] { return S_OK; }) != S_OK) return E_FAIL;
    if (m_window == nullptr) return S_OK;
    ::SetFocus(m_window);
    // The return value of ::SetFocus is the window that had the focus before, which may be null on
    // success too. Asking GetFocus is what shows whether the box really has it.
    return GetFocus() == m_window ? S_OK : E_FAIL;
  }
  // Marks the control deleted first and then destroys the window outside the lock. A repeated call
  // answers E_FAIL and finds no window left to destroy.
  HRESULT Delete(VARIANT temporary) override {
    HRESULT hr = ControlBase::Delete(temporary);
    DestroyEditWindow();
    return hr;
  }
  void Unplace() override { DestroyEditWindow(); }
  std::u16string Text() {
    std::lock_guard lock(m_lock);
    return m_text;
  }
  HWND Window() const { return m_window; }

 protected:
  const IID& KindIid() const override { return IID__CommandBarComboBox; }

 private:
  static constexpr char16_t kRichEditClass[] = u"RichEdit20W";

  static void RegisterEditClass() {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = &EditObject::WindowProc;
    wc.lpszClassName = kRichEditClass;
    RegisterClassExW(&wc);  // a second registration fails harmlessly
  }
  static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE carries the |this| that Place gave to CreateWindowExW. Storing it in the user
    // data lets the later messages find their object; messages before it see a null |self| and go
    // straight to DefWindowProcW.
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<EditObject*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr &&
        (message == WM_KILLFOCUS || (message == WM_KEYDOWN && wParam == VK_RETURN))) {
      self->TakeTypedText(hwnd);
    }
    // The last message of the window. If the host destroyed it together with its children, this is
    // where the object learns of it, so m_window does not keep a dead handle.
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      if (self != nullptr) self->m_window = nullptr;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  void TakeTypedText(HWND hwnd) {
    // Fetched before Write takes the lock, so no window call is made while holding it. If the
    // control was deleted meanwhile, Write refuses and the typed text is dropped.
    const std::u16string typed = platform::ui::WindowText(hwnd).str();
    Write([&] { m_text = typed; });
  }
  void DestroyEditWindow() {
    // Emptying m_window first makes a second call a no-op, so Delete, Unplace and the destructor
    // may all come here for the same box.
    HWND window = std::exchange(m_window, nullptr);
    if (window == nullptr || !IsWindow(window)) return;
    // Cuts the link to the object before destroying the window. A WM_KILLFOCUS sent during
    // DestroyWindow then finds no |self| and cannot store text into an object that is being
    // deleted or destructed.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }

  std::u16string m_text;
  HWND m_window = nullptr;  // used on the thread that built the bar only
};

class ControlList final : public DispatchObject<CommandBarControls> {
 public:
  // |host|: the bar's window, where the controls are laid out; null inside popups.
  explicit ControlList(HWND host = nullptr) : m_host(host) {}
  HRESULT Add(VARIANT type, VARIANT, VARIANT, VARIANT before, VARIANT,
              CommandBarControl** control) override;
  HRESULT get_Count(int* count) override {
    if (count == nullptr) return E_POINTER;
    *count = static_cast<int>(Live().size());
    return S_OK;
  }
  HRESULT get_Item(VARIANT index, CommandBarControl** control) override {
    if (control == nullptr) return E_POINTER;
    *control = nullptr;
    auto live = Live();
    if (auto number = IntegerOf(index)) {
      // Positions are 1-based: with three live controls, 3 gives live[2], while 0 and 4 are
      // refused.
      if (*number < 1 || *number > static_cast<long>(live.size())) return E_INVALIDARG;
      *control = ComPtr<CommandBarControl>(live[static_cast<size_t>(*number - 1)]).Detach();
      return S_OK;
    }
    if (index.vt != VT_BSTR) return E_INVALIDARG;
    // With equal captions the first in order wins. Detach on a fresh copy gives the caller a
    // reference of its own beside the one in |live|.
    for (auto& item : live) {
      if (SameCaption(item->GetCaption(), TextOf(index.bstrVal))) {
        *control = ComPtr<CommandBarControl>(item).Detach();
        return S_OK;
      }
    }
    return E_INVALIDARG;
  }
  // The controls not deleted, in order.
  std::vector<ComPtr<CommandBarControl>> Live();
  // Takes the controls' windows away (their bar was deleted).
  void Unplace() {
    for (auto& control : Live()) {
      // CommandBarControl does not derive from Placeable, so only a dynamic_cast can cross from
      // one base of the object to the other. Controls inside popups are not visited; they were
      // placed without a host and have no windows.
      if (auto* placed = dynamic_cast<Placeable*>(control.get())) placed->Unplace();
    }
  }

 protected:
  bool Implements(REFIID iid) const override {
    return iid == IID_IDispatch || iid == IID_CommandBarControls;
  }

 private:
  const HWND m_host;
  std::mutex m_lock;  // guards m_controls
  std::vector<ComPtr<CommandBarControl>> m_controls;
};

class PopupObject final : public ControlBase<CommandBarPopup> {
 public:
  PopupObject() : ControlBase(msoControlPopup) {}
  HRESULT get_Controls(CommandBarControls** controls) override {
    if (controls == nullptr) return E_POINTER;
    return Read([&] {
      *controls = ComPtr<ControlList>(m_controls).Detach();
      return S_OK;
    });
  }
  // Lends the pointer without adding a reference, so it is valid only while the popup is held.
  ControlList* Controls() { return m_controls.get(); }

 protected:
  const IID& KindIid() const override { return IID_CommandBarPopup; }

 private:
  // Made without a host, so everything added inside the popup is placed with a null window.
  ComPtr<ControlList> m_controls = MakeCom<ControlList>();
};

// Defined after the classes it creates, as PopupObject in turn needs the complete ControlList. The
// work has three stages: make the object, compute its place under the lock, then place and insert
// it.
HRESULT ControlList::Add(VARIANT type, VARIANT, VARIANT, VARIANT before, VARIANT,
                         CommandBarControl** control) {
  if (control == nullptr) return E_POINTER;
  *control = nullptr;
  // A type that is not an integer, such as VT_EMPTY, makes a button. An integer that names no
  // known kind is refused below.
  long kind = IntegerOf(type).value_or(msoControlButton);
  ComPtr<CommandBarControl> made;
  Placeable* placeable = nullptr;
  // Keeps two views of the new object while its concrete type is still known: the Placeable for
  // the layout and the COM reference that owns it.
  auto take = [&](auto* object) {
    placeable = object;
    made = ComPtr<CommandBarControl>(object);
  };
  switch (kind) {
    case msoControlButton:
      take(new ButtonObject());
      break;
    case msoControlEdit:
    case msoControlComboBox:
    case msoControlDropdown:
      take(new EditObject(static_cast<MsoControlType>(kind)));
      break;
    case msoControlPopup:
      take(new PopupObject());
      break;
    default:
      return E_INVALIDARG;
  }
  size_t at = 0;
  int left = 0;
  {
    std::lock_guard lock(m_lock);
    at = m_controls.size();
    if (auto position = IntegerOf(before)) {
      // One past the end is allowed: with two controls, 1 to 3 are valid and 3 appends. A refusal
      // here releases the new control through |made|.
      if (*position < 1 || static_cast<size_t>(*position) > m_controls.size() + 1)
        return E_INVALIDARG;
      at = static_cast<size_t>(*position - 1);
    }
    // The left edge is the sum of the widths before it, each at least kButtonWidth. After a button
    // of width 0 and an edit box of width 100, the next control starts at 50 + 100 = 150.
    for (size_t i = 0; i < at; ++i) {
      int width = 0;
      m_controls[i]->get_Width(&width);
      left += std::max(width, kButtonWidth);
    }
  }
  // Outside the lock: the edit box makes its window, and a CBT hook may run.
  placeable->Place(m_host, left, 0);
  std::lock_guard lock(m_lock);
  // The lock was free while the control was placed, so the index is checked against the present
  // size before it is used as an iterator offset.
  at = std::min(at, m_controls.size());
  // The vector takes a copy with its own reference; the one left in |made| goes to the caller.
  m_controls.insert(m_controls.begin() + static_cast<long>(at), made);
  *control = made.Detach();
  return S_OK;
}

// Copies the vector under the lock and questions the controls after releasing it, so callers can
// loop over the result while others add to the list.
std::vector<ComPtr<CommandBarControl>> ControlList::Live() {
  std::vector<ComPtr<CommandBarControl>> controls;
  {
    std::lock_guard lock(m_lock);
    controls = m_controls;
  }
  std::vector<ComPtr<CommandBarControl>> live;
  for (auto& control : controls) {
    VARIANT_BOOL visible;
    // Only success matters: with a valid pointer, get_Visible fails just for a deleted control.
    // The value is ignored, so hidden controls stay in the result.
    if (SUCCEEDED(control->get_Visible(&visible))) live.push_back(control);
  }
  return live;
}

struct BarState {
  std::u16string name;
  // A new bar starts hidden, so its controls are found but not usable until put_Visible shows the
  // bar.
  bool visible = false;
  bool enabled = true;
  bool deleted = false;
  int top = 0, left = 0, rowIndex = 0;
  MsoBarPosition position = msoBarTop;
};

class BarObject final : public DispatchObject<CommandBar> {
 public:
  BarObject(std::u16string name, MsoBarPosition position, HWND host)
      : m_controls(MakeCom<ControlList>(host)) {
    m_state.name = std::move(name);
    m_state.position = position;
  }
  HRESULT get_Name(BSTR* name) override {
    return Read([&] { return Hand(name, m_state.name); });
  }
  HRESULT get_Controls(CommandBarControls** controls) override {
    if (controls == nullptr) return E_POINTER;
    return Read([&] {
      *controls = ComPtr<ControlList>(m_controls).Detach();
      return S_OK;
    });
  }
  HRESULT get_Visible(VARIANT_BOOL* visible) override { return Get(visible, m_state.visible); }
  HRESULT put_Visible(VARIANT_BOOL visible) override {
    return Set([&] { m_state.visible = visible != VARIANT_FALSE; });
  }
  HRESULT get_Enabled(VARIANT_BOOL* enabled) override { return Get(enabled, m_state.enabled); }
  HRESULT put_Enabled(VARIANT_BOOL enabled) override {
    return Set([&] { m_state.enabled = enabled != VARIANT_FALSE; });
  }
  HRESULT get_Top(int* top) override { return Get(top, m_state.top); }
  HRESULT put_Top(int top) override {
    return Set([&] { m_state.top = top; });
  }
  HRESULT get_Left(int* left) override { return Get(left, m_state.left); }
  HRESULT put_Left(int left) override {
    return Set([&] { m_state.left = left; });
  }
  HRESULT get_RowIndex(int* row) override { return Get(row, m_state.rowIndex); }
  HRESULT put_RowIndex(int row) override {
    return Set([&] { m_state.rowIndex = row; });
  }
  HRESULT get_Position(MsoBarPosition* position) override {
    return Get(position, m_state.position);
  }
  HRESULT put_Position(MsoBarPosition position) override {
    if (position < msoBarLeft || position > msoBarPopup) return E_INVALIDARG;
    return Set([&] { m_state.position = position; });
  }
  HRESULT Delete() override {
    HRESULT hr = Set([&] { m_state.deleted = true; });
    // Runs after Set has released the bar's lock, because destroying windows sends messages. The
    // bar itself leaves the collection at the next call of CommandBarsObject::Bars.
    if (SUCCEEDED(hr)) m_controls->Unplace();
    return hr;
  }

  BarState State() {
    std::lock_guard lock(m_lock);
    return m_state;
  }
  ControlList* Controls() { return m_controls.get(); }

 protected:
  bool Implements(REFIID iid) const override {
    return iid == IID_IDispatch || iid == IID_CommandBar;
  }

 private:
  template <class Fn>
  HRESULT Read(Fn fn) {
    std::lock_guard lock(m_lock);
    return m_state.deleted ? E_FAIL : fn();
  }
  template <class Fn>
  HRESULT Set(Fn fn) {
    std::lock_guard lock(m_lock);
    if (m_state.deleted) return E_FAIL;
    fn();
    return S_OK;
  }
  // Takes the field by reference for the same reason as ControlBase::Flag: it must be read under
  // the lock.
  template <class T, class V>
  HRESULT Get(T* out, const V& value) {
    if (out == nullptr) return E_POINTER;
    return Read([&] {
      // VARIANT_TRUE is -1, so a plain assignment from bool would store 1 and fail a comparison
      // with VARIANT_TRUE.
      if constexpr (std::is_same_v<T, VARIANT_BOOL>)
        *out = value ? VARIANT_TRUE : VARIANT_FALSE;
      else
        *out = value;
      return S_OK;
    });
  }

  std::mutex m_lock;  // guards m_state
  BarState m_state;
  ComPtr<ControlList> m_controls;
};

const char* KindName(MsoControlType type) {
  switch (type) {
    case msoControlButton:
      return "button";
    case msoControlEdit:
      return "edit box";
    case msoControlPopup:
      return "popup";
    default:
      return "combo box";
  }
}

std::string Quoted(const std::u16string& text) { return "\"" + Utf16ToUtf8(text) + "\""; }

// Each level indents by two spaces; Describe starts at depth 1, below the line of the bar. A new
// button with the caption Send reads as: button "Send" enabled, automatic.
void DescribeControls(ControlList* list, int depth, std::vector<std::string>& lines) {
  for (auto& control : list->Live()) {
    MsoControlType type = msoControlButton;
    control->get_Type(&type);
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    line += KindName(type);
    auto* base = static_cast<CommandBarControl*>(control.get());
    std::u16string caption = base->GetCaption();
    if (!caption.empty()) line += " " + Quoted(caption);
    line += base->GetEnabled() ? " enabled" : " disabled";
    if (!base->GetVisible()) line += ", hidden";
    // The downcasts here rely on ControlList::Add, the one place that fills a list: it makes a
    // ButtonObject for this type, an EditObject for edit and combo boxes, and a PopupObject for
    // popups.
    if (type == msoControlButton) line += static_cast<ButtonObject*>(base)->Look();
    if (type == msoControlEdit || type == msoControlComboBox) {
      int width = 0;
      base->get_Width(&width);
      line += ", width " + std::to_string(width);
      std::u16string text = static_cast<EditObject*>(base)->Text();
      if (!text.empty()) line += ", text " + Quoted(text);
    }
    lines.push_back(line);
    if (type == msoControlPopup)
      DescribeControls(static_cast<PopupObject*>(base)->Controls(), depth + 1, lines);
  }
}

// Walks the controls depth-first; |fn| returns true to stop. |usable| tells whether the way to
// the control (the bar and its popups) is enabled and visible.
template <class Fn>
bool WalkControls(ControlList* list, bool usable, Fn& fn) {
  for (auto& control : list->Live()) {
    MsoControlType type = msoControlButton;
    control->get_Type(&type);
    // Carries the state of the whole path downwards, so a control enabled in itself is still
    // unusable inside a disabled or hidden popup.
    bool here = usable && control->GetEnabled() && control->GetVisible();
    // Called for unusable controls too, and for a popup before its contents. The callback decides
    // whether |here| matters.
    if (fn(control, here)) return true;
    if (type == msoControlPopup &&
        WalkControls(static_cast<PopupObject*>(control.get())->Controls(), here, fn))
      return true;
  }
  return false;
}

}  // namespace

bool CommandBarsObject::Implements(REFIID iid) const {
  return iid == IID_IDispatch || iid == Office::IID_CommandBars;
}

HRESULT CommandBarsObject::Add(VARIANT name, VARIANT position, VARIANT, VARIANT,
                               Office::CommandBar** bar) {
  if (bar == nullptr) return E_POINTER;
  *bar = nullptr;
  // A name that is not a string becomes "Custom", so a second unnamed bar is refused as a
  // duplicate while the first exists.
  std::u16string barName = name.vt == VT_BSTR ? TextOf(name.bstrVal) : u"Custom";
  auto where = static_cast<MsoBarPosition>(IntegerOf(position).value_or(msoBarTop));
  if (where < msoBarLeft || where > msoBarPopup) return E_INVALIDARG;
  // Bars drops deleted bars first, which frees their names for use again.
  for (auto& existing : Bars()) {
    if (SameCaption(static_cast<BarObject*>(existing.get())->State().name, barName))
      return E_INVALIDARG;
  }
  HWND host = nullptr;
  {
    std::lock_guard lock(m_barsLock);
    host = m_host;
  }
  auto made = ComPtr<Office::CommandBar>(new BarObject(barName, where, host));
  {
    std::lock_guard lock(m_barsLock);
    m_bars.push_back(made);
  }
  *bar = made.Detach();
  return S_OK;
}

HRESULT CommandBarsObject::get_Count(int* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<int>(Bars().size());
  return S_OK;
}

HRESULT CommandBarsObject::get_Item(VARIANT index, Office::CommandBar** bar) {
  if (bar == nullptr) return E_POINTER;
  *bar = nullptr;
  auto bars = Bars();
  if (auto number = IntegerOf(index)) {
    if (*number < 1 || *number > static_cast<long>(bars.size())) return E_INVALIDARG;
    *bar = ComPtr<Office::CommandBar>(bars[static_cast<size_t>(*number - 1)]).Detach();
    return S_OK;
  }
  if (index.vt != VT_BSTR) return E_INVALIDARG;
  for (auto& item : bars) {
    if (SameCaption(static_cast<BarObject*>(item.get())->State().name, TextOf(index.bstrVal))) {
      *bar = ComPtr<Office::CommandBar>(item).Detach();
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

// Deleted bars are removed here rather than in BarObject::Delete, as a bar does not know its
// collection. The collection's lock is held while each bar's own lock is taken, so code holding a
// bar's lock must not call back into this. The returned copy keeps the bars alive for the caller.
std::vector<ComPtr<Office::CommandBar>> CommandBarsObject::Bars() {
  std::lock_guard lock(m_barsLock);
  std::erase_if(m_bars, [](const ComPtr<Office::CommandBar>& bar) {
    return static_cast<BarObject*>(bar.get())->State().deleted;
  });
  return m_bars;
}

std::optional<FoundControl> CommandBarsObject::FindFirst(
    const std::function<bool(CommandBarControl&)>& matches) {
  std::optional<FoundControl> found;
  // Returning true ends the walk, so |found| is the first match even when it is not usable and a
  // usable one would follow.
  auto match = [&](const ComPtr<CommandBarControl>& control, bool usable) {
    if (!matches(*control.get())) return false;
    found = FoundControl{control, usable};
    return true;
  };
  for (auto& bar : Bars()) {
    auto* object = static_cast<BarObject*>(bar.get());
    BarState state = object->State();
    if (WalkControls(object->Controls(), state.visible && state.enabled, match)) break;
  }
  return found;
}

std::optional<FoundControl> CommandBarsObject::FindControl(std::u16string_view caption) {
  return FindFirst(
      [&](CommandBarControl& control) { return SameCaption(control.GetCaption(), caption); });
}

std::optional<FoundControl> CommandBarsObject::FindEditBox() {
  std::optional<FoundControl> found = FindFirst([](CommandBarControl& control) {
    MsoControlType type = msoControlButton;
    // The two types accepted here are both made as EditObject, which the cast after the search
    // depends on.
    control.get_Type(&type);
    return type == msoControlEdit || type == msoControlComboBox;
  });
  // The edit box answers with its window too, which typing and focus go to.
  if (found) found->window = static_cast<EditObject*>(found->control.get())->Window();
  return found;
}

// Affects only bars added afterwards: Add passes the handle to the new bar's control list, which
// keeps it as a constant.
void CommandBarsObject::SetHostWindow(HWND window) {
  std::lock_guard lock(m_barsLock);
  m_host = window;
}

std::vector<std::string> CommandBarsObject::Describe() {
  std::vector<std::string> lines;
  // In the order of the MsoBarPosition values 0 to 5, so position 1 reads as "top". Add and
  // put_Position refuse values outside that range, which keeps the index valid.
  const char* places[] = {"left", "top", "right", "bottom", "floating", "popup"};
  for (auto& bar : Bars()) {
    auto* object = static_cast<BarObject*>(bar.get());
    BarState state = object->State();
    lines.push_back("toolbar " + Quoted(state.name) + " at the " + places[state.position] +
                    ", row " + std::to_string(state.rowIndex) +
                    (state.visible ? ", visible" : ", hidden"));
    DescribeControls(object->Controls(), 1, lines);
  }
  return lines;
}

}  // namespace platform::office

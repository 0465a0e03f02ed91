// The add-in's toolbar in the explorer: its command bar, controls, pictures and sinks, and the
// looks of the Status button and the archiving mode that start-up, the commands and the run share.
#include "Platform/Logging/BWLog.h"
#include "Platform/Ui/ResourceLibrary.h"
#include "TamberAddIn/AddInLog.h"
#include "TamberAddIn/Connect.h"
#include "TamberAddIn/Dialogs/DialogTexts.h"

namespace {

using namespace Office;
using platform::ComPtr;

constexpr char16_t kToolbarName[] = u"Tamber Archive for Outlook";
constexpr int kExplorerSinkId = 13;
constexpr int kContentsFaceId = 984;
// The bitmaps of the Status button's pictures, in the order of TOOLBAR_PICTURE.
constexpr int kStatusBitmaps[TOOLBAR_PICTURE_COUNT] = {289, 288, 287, 290, 278, 302};

// String ids in the resource library, read by LoadResString through m_hResourceModule. The values
// are written out because they must match that library's string table, so they can't be renumbered
// to close the gaps.
enum : UINT {
  IDS_STATUS_ARCHIVING = 241,
  IDS_STATUS_READY = 242,
  IDS_PAUSE = 243,
  IDS_PAUSE_TIP = 245,
  IDS_STATUS_TIP = 247,
  IDS_OPTIONS = 248,
  IDS_OPTIONS_TIP = 249,
  IDS_SEARCH = 250,
  IDS_SEARCH_TIP = 251,
  IDS_TIMELINE = 252,
  IDS_TIMELINE_TIP = 253,
  IDS_ARCHIVING = 254,
  IDS_ARCHIVE_NOW = 255,
  IDS_ARCHIVE_NOW_TIP = 256,
  IDS_AUTO_ARCHIVE = 257,
  IDS_AUTO_ARCHIVE_TIP = 258,
  IDS_HELP = 259,
  IDS_CONTENTS = 260,
  IDS_CONTENTS_TIP = 261,
  IDS_ABOUT = 262,
  IDS_ABOUT_TIP = 263,
  IDS_SUPPORT = 266,
  IDS_SUPPORT_TIP = 267,
  IDS_STATUS_PAUSED = 276,
};

// Stands for an optional argument left out: AddControl passes it for the control's id, parameter
// and position, AddToolbar for the menu-bar flag.
VARIANT Empty() {
  VARIANT v;
  v.vt = VT_EMPTY;
  v.lVal = 0;
  return v;
}

VARIANT Integer(long value) {
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// VARIANT_TRUE is -1, not 1, so the C++ bool is mapped rather than cast.
VARIANT Boolean(bool value) {
  VARIANT v;
  v.vt = VT_BOOL;
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

// A new temporary control of |type| at the end of |controls|; null when none was added.
ComPtr<CommandBarControl> AddControl(CommandBarControls* controls, MsoControlType type) {
  // A failed Add and one that yields no control both come back as null, so callers need only one
  // test.
  CommandBarControl* control = nullptr;
  HRESULT hr = controls->Add(Integer(type), Empty(), Empty(), Empty(), Boolean(true), &control);
  if (FAILED(hr)) return {};
  return ComPtr<CommandBarControl>(control);
}

// The control's interface of its kind; null when it has none.
template <class T>
ComPtr<T> As(const ComPtr<CommandBarControl>& control, const IID& iid) {
  // A null control and a refused interface both give null, which AddToolbar logs under the
  // control's name.
  void* object = nullptr;
  if (!control || FAILED(control->QueryInterface(iid, &object))) return {};
  return ComPtr<T>(static_cast<T*>(static_cast<CommandBarControl*>(object)));
}

ComPtr<CommandBarControls> ControlsOf(CommandBarPopup* popup) {
  CommandBarControls* controls = nullptr;
  CheckResult(popup->get_Controls(&controls));
  return ComPtr<CommandBarControls>(controls);
}

// A picture made from bitmap |id| of the resource library, owning the bitmap; the creation's
// result in |hr|.
ComPtr<IPictureDisp> LoadPicture(HINSTANCE hResource, int id, HBITMAP* pBitmap, HRESULT& hr) {
  PICTDESC desc;
  desc.bmp.hbitmap = LoadBitmapW(hResource, MAKEINTRESOURCEW(static_cast<WORD>(id)));
  // AddToolbar asks for the handle only for the Status pictures. It stays valid no longer than the
  // picture, which owns the bitmap.
  if (pBitmap) *pBitmap = desc.bmp.hbitmap;
  IPictureDisp* picture = nullptr;
  hr = OleCreatePictureIndirect(&desc, IID_IPictureDisp, TRUE, reinterpret_cast<void**>(&picture));
  // No picture took the bitmap over, so it is freed here. On success the TRUE above makes the
  // picture delete it on its last release, and deleting it here as well would free it twice.
  if (FAILED(hr) && desc.bmp.hbitmap) DeleteObject(desc.bmp.hbitmap);
  return ComPtr<IPictureDisp>(picture);
}

// The look of one button: style, caption and tooltip strings, tag, enabled; always visible.
void Dress(HINSTANCE hResource, CommandBarButton* button, MsoButtonStyle style, UINT caption,
           UINT tooltip, const char16_t* tag, bool enabled) {
  // Overwrites style and caption each time, so a special look, such as the paused caption or the
  // mark on the current mode, has to be set after this call.
  button->PutStyle(style);
  button->PutVisible(VARIANT_TRUE);
  button->PutCaption(LoadResString(hResource, caption));
  button->PutEnabled(enabled ? VARIANT_TRUE : VARIANT_FALSE);
  button->PutTooltipText(LoadResString(hResource, tooltip));
  // Office matches click events by a control's id and tag, and custom buttons share one id. Each
  // button therefore needs a tag of its own, or a click on one could reach the sinks of others.
  button->PutTag(tag);
}

}  // namespace

// Works in a fixed order: the bar and its saved place, the seven controls, their looks and popup
// items, the pictures, the members, and last the sinks, which take their sources from those
// members. A step that fails ends the work and leaves what was added in place; RemoveToolbar takes
// it down.
HRESULT CConnect::AddToolbar() {
  LOGGER::CBWFuncLog log(u"CConnect::AddToolbar");
  // Set before anything can fail, so it records that the toolbar was tried, not that it is there.
  m_bToolbarAdded = TRUE;
  HRESULT hr = E_FAIL;
  auto fail = [&](const char16_t* condition) {
    BWLOG_CONDITION(log, condition, LOGGER::SEVERITY_FAILURE);
    log.LogReturnHResult(E_FAIL);
    return E_FAIL;
  };
  try {
    CommandBars* pBars = nullptr;
    hr = m_spExplorer->get_CommandBars(&pBars);
    if (FAILED(hr)) {
      BWLOG_CONDITION(log, u"m_spExplorer->get_CommandBars failed", LOGGER::SEVERITY_FAILURE);
      log.LogReturnHResult(hr);
      return hr;
    }
    ComPtr<CommandBars> spBars(pBars);
    VARIANT name;
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(kToolbarName);
    CommandBar* pBar = nullptr;
    // The result isn't looked at: a failed Add shows as the null bar tested below. The last
    // argument makes the bar temporary, so Office drops it when Outlook closes.
    spBars->Add(name, Integer(msoBarTop), Empty(), Boolean(true), &pBar);
    // An input argument stays the caller's, so the string is freed whether or not a bar was made.
    SysFreeString(name.bstrVal);
    m_spNewCmdBar = ComPtr<CommandBar>(pBar);
    if (!m_spNewCmdBar) {
      BWLOG_CONDITION(log, u"! m_spNewCmdBar", LOGGER::SEVERITY_FAILURE);
      log.LogReturnHResult(S_FALSE);
      // S_FALSE still counts as success for SUCCEEDED, so only a comparison with S_OK tells a
      // caller that there is a bar.
      return S_FALSE;
    }
    tag_TOOLBARPOSITION place = m_Options.GetToolbarPosition();
    // Without a saved place the bar stays where Add docked it, at the top.
    if (place.bValidData) {
      CheckResult(m_spNewCmdBar->put_Visible(place.bVisible ? VARIANT_TRUE : VARIANT_FALSE));
      CheckResult(m_spNewCmdBar->put_Top(place.nTop));
      CheckResult(m_spNewCmdBar->put_Left(place.nLeft));
      CheckResult(m_spNewCmdBar->put_RowIndex(place.nRowIndex));
      CheckResult(m_spNewCmdBar->put_Position(static_cast<MsoBarPosition>(place.nPosition)));
    }
    CommandBarControls* pControls = nullptr;
    m_spNewCmdBar->get_Controls(&pControls);
    ComPtr<CommandBarControls> spBarControls(pControls);
    if (!spBarControls) return fail(u"! spBarControls");

    // The seven controls of the bar, then their interfaces.
    const struct {
      MsoControlType type;
      const char16_t* missing;
    } barControls[] = {
        {msoControlButton, u"! spStatusBar"},  {msoControlPopup, u"! spArchivingBar"},
        {msoControlButton, u"! spOptionsBar"}, {msoControlEdit, u"! spEditSearchBar"},
        {msoControlButton, u"! spSearchBar"},  {msoControlButton, u"! spTimelineBar"},
        {msoControlPopup, u"! spHelpBar"}};
    // The table's order is the order on the bar, and the lines below pick controls by index: 0
    // Status, 1 Archiving, 2 Options, 3 search box, 4 Search, 5 Timeline, 6 Help. A control put in
    // between shifts the later indexes and changes both sevens.
    ComPtr<CommandBarControl> added[7];
    for (int i = 0; i < 7; ++i) {
      added[i] = AddControl(spBarControls.get(), barControls[i].type);
      if (!added[i]) return fail(barControls[i].missing);
    }
    // All seven interfaces are fetched before the first button is dressed, so a control of the
    // wrong kind ends the work before any look is set.
    auto spStatus = As<CommandBarButton>(added[0], IID__CommandBarButton);
    if (!spStatus) return fail(u"! spStatus");
    auto spArchiving = As<CommandBarPopup>(added[1], IID_CommandBarPopup);
    if (!spArchiving) return fail(u"! spArchivingPopup");
    auto spOptions = As<CommandBarButton>(added[2], IID__CommandBarButton);
    if (!spOptions) return fail(u"! spOptions");
    auto spSearchBox = As<CommandBarComboBox>(added[3], IID__CommandBarComboBox);
    if (!spSearchBox) return fail(u"! spSearchBox");
    auto spSearch = As<CommandBarButton>(added[4], IID__CommandBarButton);
    if (!spSearch) return fail(u"! spSearch");
    auto spTimeline = As<CommandBarButton>(added[5], IID__CommandBarButton);
    if (!spTimeline) return fail(u"! spTimeline");
    auto spHelp = As<CommandBarPopup>(added[6], IID_CommandBarPopup);
    if (!spHelp) return fail(u"! spHelpPopup");

    CheckResult(m_spNewCmdBar->put_Visible(VARIANT_TRUE));
    HINSTANCE hRes = m_hResourceModule;
    // Status, Archiving, Options, the search box, Search and Timeline all start disabled, and
    // nothing in this method enables them. Help is usable at once.
    Dress(hRes, spStatus.get(), msoButtonIconAndCaption, IDS_STATUS_READY, IDS_STATUS_TIP,
          u"Tag for status item", false);

    // The Archiving popup and its three items.
    spArchiving->PutBeginGroup(VARIANT_TRUE);
    spArchiving->PutCaption(LoadResString(hRes, IDS_ARCHIVING));
    // A disabled popup keeps its items out of reach, so the three items can be dressed as enabled
    // below.
    spArchiving->PutEnabled(VARIANT_FALSE);
    m_spArchivingPopup = spArchiving;
    auto archivingControls = ControlsOf(spArchiving.get());
    const struct {
      const char16_t* missing;
      UINT caption, tooltip;
      const char16_t* tag;
    } items[] = {{u"! spArchiveNowControl", IDS_ARCHIVE_NOW, IDS_ARCHIVE_NOW_TIP,
                  u"Tag for Archive Now item"},
                 {u"! spAutoArchiveControl", IDS_AUTO_ARCHIVE, IDS_AUTO_ARCHIVE_TIP,
                  u"Tag for Auto Archive item"},
                 {u"! spPauseBar", IDS_PAUSE, IDS_PAUSE_TIP, u"Tag for Pause archiving item"}};
    // Same order as the table above; the three references after the loop give the indexes their
    // names.
    ComPtr<CommandBarButton> archivingItems[3];
    for (int i = 0; i < 3; ++i) {
      auto control = AddControl(archivingControls.get(), msoControlButton);
      if (!control) return fail(items[i].missing);
      archivingItems[i] = As<CommandBarButton>(control, IID__CommandBarButton);
      if (!archivingItems[i]) return fail(items[i].missing);
      Dress(hRes, archivingItems[i].get(), msoButtonCaption, items[i].caption, items[i].tooltip,
            items[i].tag, true);
    }
    auto& spArchiveNow = archivingItems[0];
    auto& spAutoArchive = archivingItems[1];
    auto& spPause = archivingItems[2];
    // Mode 0 is paused: Pause gets the mark, and the ready caption that Dress gave the Status
    // button is replaced. Any other mode, 2 included, marks Auto Archive here.
    if (m_nArchivingMode == 0) {
      // The mark is the icon itself. All three items get the same picture further down, but only
      // the one with this style shows it; the others stay caption-only.
      spPause->PutStyle(msoButtonIconAndCaption);
      spStatus->PutCaption(LoadResString(hRes, IDS_STATUS_PAUSED));
    } else {
      spAutoArchive->PutStyle(msoButtonIconAndCaption);
    }

    spOptions->PutBeginGroup(VARIANT_TRUE);
    Dress(hRes, spOptions.get(), msoButtonIconAndCaption, IDS_OPTIONS, IDS_OPTIONS_TIP,
          u"Tag for options item", false);
    spSearchBox->PutBeginGroup(VARIANT_TRUE);
    spSearchBox->PutVisible(VARIANT_TRUE);
    spSearchBox->PutEnabled(VARIANT_FALSE);
    // Doubles the width Office gives a new edit box: a width of 90 is put back as 180.
    int width = 0;
    spSearchBox->get_Width(&width);
    spSearchBox->put_Width(2 * width);
    // No separator here, so the Search button stays visually joined to the box whose text it goes
    // with.
    spSearch->PutBeginGroup(VARIANT_FALSE);
    Dress(hRes, spSearch.get(), msoButtonIconAndCaption, IDS_SEARCH, IDS_SEARCH_TIP,
          u"Tag for search item", false);
    Dress(hRes, spTimeline.get(), msoButtonIconAndCaption, IDS_TIMELINE, IDS_TIMELINE_TIP,
          u"Tag for timeline item", false);

    // The Help popup (not kept) and its three items.
    spHelp->PutBeginGroup(VARIANT_TRUE);
    spHelp->PutCaption(LoadResString(hRes, IDS_HELP));
    auto helpControls = ControlsOf(spHelp.get());
    const struct {
      const char16_t* missing;
      MsoButtonStyle style;
      UINT caption, tooltip;
      const char16_t* tag;
    } helpItems[] = {
        {u"! spContentsControl", msoButtonIconAndCaption, IDS_CONTENTS, IDS_CONTENTS_TIP,
         u"Tag for Contents item"},
        {u"! spAboutControl", msoButtonCaption, IDS_ABOUT, IDS_ABOUT_TIP, u"Tag for About item"},
        {u"! spSupportControl", msoButtonCaption, IDS_SUPPORT, IDS_SUPPORT_TIP,
         u"Tag for Support item"}};
    ComPtr<CommandBarButton> help[3];
    for (int i = 0; i < 3; ++i) {
      auto control = AddControl(helpControls.get(), msoControlButton);
      if (!control) return fail(helpItems[i].missing);
      help[i] = As<CommandBarButton>(control, IID__CommandBarButton);
      if (!help[i]) return fail(helpItems[i].missing);
      // Contents takes a face built into Office, while About and Support show only captions. That
      // is why no Help item appears in the picture table below.
      if (i == 0) CheckResult(help[i]->put_FaceId(kContentsFaceId));
      Dress(hRes, help[i].get(), helpItems[i].style, helpItems[i].caption, helpItems[i].tooltip,
            helpItems[i].tag, true);
    }

    // The Status button's kept pictures, then the temporary pictures of the other buttons.
    for (size_t i = 0; i < TOOLBAR_PICTURE_COUNT; ++i)
      m_spToolbarPictures[i] = LoadPicture(hRes, kStatusBitmaps[i], &m_hToolbarBitmaps[i], hr);
    // Has to agree with the caption chosen above, paused for mode 0 and automatic otherwise, as
    // ShowModeStatus pairs them later. The pictures stay in the member array so that SetStatusLook
    // can switch between them without loading them again.
    spStatus->PutPicture(
        m_spToolbarPictures[m_nArchivingMode == 0 ? PICTURE_PAUSED : PICTURE_AUTOMATIC].get());
    // Office draws the picture where the mask is black and lets the bar show through where it is
    // white.
    spStatus->PutMask(m_spToolbarPictures[PICTURE_STATUS_MASK].get());
    const struct {
      // Borrowed pointers: the smart pointers above hold the buttons while the loop runs.
      CommandBarButton* button;
      int picture, mask;
    } pictured[] = {{spArchiveNow.get(), 308, 309}, {spAutoArchive.get(), 308, 309},
                    {spPause.get(), 308, 309},      {spOptions.get(), 279, 280},
                    {spSearch.get(), 281, 282},     {spTimeline.get(), 283, 294}};
    for (const auto& item : pictured) {
      // A picture that can't be made is no error: the button goes without it, and the sinks' loop
      // overwrites hr, so the method's result doesn't show it.
      auto picture = LoadPicture(hRes, item.picture, nullptr, hr);
      if (picture) item.button->PutPicture(picture.get());
      auto mask = LoadPicture(hRes, item.mask, nullptr, hr);
      if (mask) item.button->PutMask(mask.get());
    }

    // Filled only now that all controls exist. After an earlier failure the members are as they
    // were before, and where they are null SetStatusLook, ShowArchivingMode and RemoveToolbar skip
    // them.
    m_spStatus = spStatus;
    m_spSearchBox = spSearchBox;
    m_spOptions = spOptions;
    m_spSearch = spSearch;
    m_spTimeline = spTimeline;
    m_spArchiveNow = spArchiveNow;
    m_spAutoArchive = spAutoArchive;
    m_spPause = spPause;
    m_spContents = help[0];
    m_spAbout = help[1];
    m_spSupport = help[2];

    // The sinks, in the order the client expects them advised.
    const struct {
      // A button's id must be the same here and in RemoveToolbar's table, or its sink is not the
      // one ended there: Pause, for instance, is 4 in both.
      int sink;
      IUnknown* source;
      const char16_t* failed;
    } sinks[] = {
        {1, m_spStatus.get(), u"DispEventAdvise( (IDispatch*) m_spStatus ) failed"},
        {4, m_spPause.get(), u"DispEventAdvise( (IDispatch*) m_spPause ) failed"},
        {5, m_spOptions.get(), u"DispEventAdvise( (IDispatch*) m_spOptions ) failed"},
        {6, m_spSearch.get(), u"DispEventAdvise( (IDispatch*) m_spSearch ) failed"},
        {7, m_spTimeline.get(), u"DispEventAdvise( (IDispatch*) m_spTimeline ) failed"},
        {2, m_spArchiveNow.get(), u"DispEventAdvise( (IDispatch*) m_spArchiveNow ) failed"},
        {3, m_spAutoArchive.get(), u"DispEventAdvise( (IDispatch*) m_spAutoArchive ) failed"},
        {kExplorerSinkId, m_spExplorer.get(),
         u"DispEventAdvise( (IDispatch*)m_spExplorer,&__uuidof(Outlook::ExplorerEvents ) failed"},
        {8, m_spContents.get(), u"DispEventAdvise( (IDispatch*) m_spContents ) failed"},
        {9, m_spAbout.get(), u"DispEventAdvise( (IDispatch*) m_spAbout ) failed"},
        {11, m_spSupport.get(), u"DispEventAdvise( (IDispatch*) m_spSupport ) failed"}};
    for (const auto& sink : sinks) {
      hr = DispEventAdvise(sink.sink, sink.source);
      if (FAILED(hr)) {
        BWLOG_CONDITION(log, sink.failed, LOGGER::SEVERITY_FAILURE);
        log.LogFormat(u"DispEventAdvise returned 0x%08lx", static_cast<unsigned long>(hr));
        // Stops at the first failure, with the earlier sinks still advised and the button members
        // set, which is what RemoveToolbar goes by.
        return hr;
      }
    }
  } catch (const _com_error& err) {
    LogComError(log, err);
    // A COM error keeps its own code in the result; other exceptions come back as E_FAIL.
    hr = err.Error();
  } catch (...) {
    BWLOG_CONDITION(log, u"cacth...", LOGGER::SEVERITY_FAILURE);
    hr = E_FAIL;
  }
  log.LogReturnHResult(hr);
  return hr;
}

// Can follow a partly failed AddToolbar or be called twice, since members that are null are passed
// over. The sinks go first, then the bar, so no button is still advised when its control is
// deleted.
void CConnect::RemoveToolbar() {
  LOGGER::CBWFuncLog log(u"CConnect::RemoveToolbar");
  const struct {
    int sink;
    // Points at the member itself, so that Reset below empties the member and not a copy.
    ComPtr<CommandBarButton>* member;
  } buttons[] = {{1, &m_spStatus},      {4, &m_spPause},    {5, &m_spOptions},
                 {6, &m_spSearch},      {7, &m_spTimeline}, {2, &m_spArchiveNow},
                 {3, &m_spAutoArchive}, {8, &m_spContents}, {9, &m_spAbout},
                 {11, &m_spSupport}};
  for (const auto& button : buttons) {
    if (!*button.member) continue;
    // Must come before Reset, because ending the sink needs the button it was advised on.
    DispEventUnadvise(button.sink, button.member->get());
    button.member->Reset();
  }
  if (m_spNewCmdBar) {
    // Releasing the interface alone would leave the bar in Outlook. Delete takes it down together
    // with the controls that have no entry above, such as the search box and the popups.
    CheckResult(m_spNewCmdBar->Delete());
    m_spNewCmdBar.Reset();
  }
}

// Does nothing while there is no Status button. The picture and mask are TOOLBAR_PICTURE indexes,
// not bitmap ids, and aren't checked: 0 picks the picture made from bitmap 289, while passing 289
// itself would read far past the array.
void CConnect::SetStatusLook(UINT uCaptionId, int nPicture, int nMask) {
  if (!m_spStatus) return;
  m_spStatus->PutCaption(LoadResString(m_hResourceModule, uCaptionId));
  m_spStatus->PutPicture(m_spToolbarPictures[static_cast<size_t>(nPicture)].get());
  m_spStatus->PutMask(m_spToolbarPictures[static_cast<size_t>(nMask)].get());
}

// Changes only the Status button; the marks in the Archiving popup are ShowArchivingMode's part.
// Modes 1 and 2 both give the ready look.
void CConnect::ShowModeStatus(int nMode) {
  if (nMode == 0)
    SetStatusLook(IDS_STATUS_PAUSED, PICTURE_PAUSED, PICTURE_STATUS_MASK);
  else
    SetStatusLook(IDS_STATUS_READY, PICTURE_AUTOMATIC, PICTURE_STATUS_MASK);
}

// Moves the icon to the item of the current mode. With 1, Auto Archive shows icon and caption
// while Pause and Archive Now fall back to caption only; a mode outside 0 to 2 leaves all three
// unmarked. It neither stores the mode nor touches the Status button.
void CConnect::ShowArchivingMode(int nMode) {
  auto style = [nMode](int mode) {
    return nMode == mode ? msoButtonIconAndCaption : msoButtonCaption;
  };
  // Each item is tested by itself, so the call is harmless before the toolbar exists and after it
  // is removed.
  if (m_spPause) m_spPause->PutStyle(style(0));
  if (m_spAutoArchive) m_spAutoArchive->PutStyle(style(1));
  if (m_spArchiveNow) m_spArchiveNow->PutStyle(style(2));
}

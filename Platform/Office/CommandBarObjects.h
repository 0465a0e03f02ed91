// Stands in for the mail client's command bars (the objects behind Platform/Office/CommandBars.h):
// the explorer's CommandBars collection, its bars and their controls of four kinds (button, edit
// box, combo box, popup). Each object keeps its state under its own lock, so the add-in may set
// captions and pictures from any thread, as it does on Windows. A button's Execute (the scripted
// user's press) raises Click on the sinks advised through its connection point
// (DIID__CommandBarButtonEvents) with the button and a cancel flag; a disabled or invisible
// button, or one on a hidden bar, is not pressed. Deleted bars and controls answer E_FAIL.
// Beside the COM interfaces, the host reads the bars through Describe and finds controls by
// caption (FindControl), as a user sees them. Not provided: built-in bars, menus, docking by the
// user, faces by number (FaceId is only kept), combo-box lists.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Com/ConnectionPoint.h"
#include "Platform/Com/DispatchObject.h"
#include "Platform/Office/CommandBars.h"

namespace platform::office {

// The width the client gives a new edit box or combo box.
inline constexpr int kDefaultEditWidth = 100;

// What a scripted user finds on the bars: the control and whether it may be used now.
struct FoundControl {
  ComPtr<Office::CommandBarControl> control;
  bool usable = false;  // enabled, visible, on a visible bar, inside enabled popups
};

class CommandBarsObject final : public DispatchObject<Office::CommandBars> {
 public:
  HRESULT Add(VARIANT name, VARIANT position, VARIANT menuBar, VARIANT temporary,
              Office::CommandBar** bar) override;
  HRESULT get_Count(int* count) override;
  HRESULT get_Item(VARIANT index, Office::CommandBar** bar) override;

  // The first control whose caption equals |caption| without regard to ASCII case, walking the
  // bars and their popups in order.
  std::optional<FoundControl> FindControl(std::u16string_view caption);
  // The first edit box of the visible bars.
  std::optional<FoundControl> FindEditBox();
  // One line per bar and control, indented by nesting, as a user would read the toolbar.
  std::vector<std::string> Describe();

  // The bars still in the collection (not deleted).
  std::vector<ComPtr<Office::CommandBar>> Bars();

 private:
  // The first control, bars and popups walked in order, that |matches|.
  std::optional<FoundControl> FindFirst(
      const std::function<bool(Office::CommandBarControl&)>& matches);

 public:
 protected:
  bool Implements(REFIID iid) const override;

 private:
  std::mutex m_barsLock;  // guards m_bars
  std::vector<ComPtr<Office::CommandBar>> m_bars;
};

}  // namespace platform::office

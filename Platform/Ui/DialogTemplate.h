// A dialog template as a resource library describes it: caption, rectangle and the controls with
// their kind, identifier, text, rectangle, styles and edit length limit.
#pragma once

#include <string>
#include <vector>

#include "Platform/Win32/WinUser.h"

namespace platform::ui {

struct ControlTemplate {
  std::u16string className;  // "Static", "Edit", "Button", "ComboBox", "SysListView32"
  int id = -1;
  std::u16string text;
  RECT rect;
  DWORD style = 0;
  int limit = 0;  // edit controls: the typing limit; 0 keeps the control's default
};

struct DialogTemplate {
  int id = 0;
  std::u16string caption;
  RECT rect;
  std::vector<ControlTemplate> controls;
};

}  // namespace platform::ui

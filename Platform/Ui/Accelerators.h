// The accelerator tables' books: a table is an object of the handle table with its entries, never
// changed after it is made. Internal to the menu stand-in; callers use Menus.h.
#pragma once

#include <vector>

#include "Platform/Ui/Menus.h"
#include "Platform/Win32/HandleTable.h"

namespace platform::ui::detail {

class AcceleratorTable : public KernelObject {
 public:
  std::vector<ACCEL> entries;
};

HACCEL NewAcceleratorTable(std::vector<ACCEL> entries);

}  // namespace platform::ui::detail

// Where a report list view puts its column header and its rows, in client coordinates, so that
// what its painting draws and what its hit tests find are the same places. Internal to the
// dialog runtime.
#pragma once

namespace platform::ui {

int ListViewHeaderHeight();
int ListViewRowHeight();

}  // namespace platform::ui

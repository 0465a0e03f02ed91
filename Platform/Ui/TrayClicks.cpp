/*
 * Holds one process-wide click handler in an atomic pointer and forwards tray clicks to it,
 * answering FALSE while none is set.
 */
#include "Platform/Ui/TrayClicks.h"

#include <atomic>

namespace platform::ui {
namespace {
std::atomic<TrayClickHandler> g_trayClickHandler{nullptr};
}  // namespace

void SetTrayClickHandler(TrayClickHandler handler) { g_trayClickHandler = handler; }

namespace detail {
BOOL ClickTrayIcon(UINT nID, UINT nMouseMessage) {
  // Read once, so the null check and the call use the same pointer.
  TrayClickHandler handler = g_trayClickHandler;
  return handler != nullptr ? handler(nID, nMouseMessage) : FALSE;
}
}  // namespace detail

}  // namespace platform::ui

#include "Platform/Ui/MessageBoxWatch.h"

#include <mutex>

namespace platform::ui {
namespace {

// Held while a watch is called, so that a watch never ends in the middle of a call.
std::recursive_mutex g_watchMutex;  // guards g_watch
const MessageBoxWatch::Watcher* g_watch = nullptr;

}  // namespace

MessageBoxWatch::MessageBoxWatch(Watcher watcher) : m_watcher(std::move(watcher)) {
  std::lock_guard lock(g_watchMutex);
  m_previous = g_watch;
  g_watch = &m_watcher;
}

MessageBoxWatch::~MessageBoxWatch() {
  std::lock_guard lock(g_watchMutex);
  if (g_watch == &m_watcher) g_watch = m_previous;
}

namespace detail {

void NotifyMessageBoxWatch(const ShownMessageBox& box) {
  std::lock_guard lock(g_watchMutex);
  if (g_watch && *g_watch) (*g_watch)(box);
}

}  // namespace detail
}  // namespace platform::ui

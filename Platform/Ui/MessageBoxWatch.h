// Lets the program that plays the mail client see every message box the moment it is answered,
// as a user in front of the real client would see it: a watch installed for its lifetime is
// called with each box (text, caption, type and the answer it took), on the thread that showed
// the box. One watch at a time; a second one replaces the first until it ends. The scripted
// records of UiScript.h are not affected.
#pragma once

#include <functional>

#include "Platform/Ui/UiScript.h"

namespace platform::ui {

class MessageBoxWatch {
 public:
  using Watcher = std::function<void(const ShownMessageBox&)>;
  // |watcher| may be called from any thread that shows a message box; it must be safe for that.
  explicit MessageBoxWatch(Watcher watcher);
  ~MessageBoxWatch();  // no call to the watcher is running or starts afterwards
  MessageBoxWatch(const MessageBoxWatch&) = delete;
  MessageBoxWatch& operator=(const MessageBoxWatch&) = delete;

 private:
  Watcher m_watcher;
  const Watcher* m_previous = nullptr;
};

namespace detail {
// Hands |box| to the installed watch, if any.
void NotifyMessageBoxWatch(const ShownMessageBox& box);
}  // namespace detail

}  // namespace platform::ui

// What the user-facing calls of the object model stand-in did (Reply, ReplyAll, Forward, Display,
// Delete): the stand-in shows no forms, so it records each call for tests and the host program.
// Thread-safe; one log per application object, shared by everything it hands out.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace platform::outlook {

struct RecordedAction {
  std::u16string action;   // "Reply", "ReplyAll", "Forward", "Display", "Delete"
  std::u16string entryId;  // hex entry id of the item acted on; empty for an unsaved response
  std::u16string subject;  // the item's subject at the time

  bool operator==(const RecordedAction&) const = default;
};

class ItemActionLog {
 public:
  void Record(RecordedAction action) {
    std::lock_guard guard(m_actionsLock);
    m_actions.push_back(std::move(action));
  }
  std::vector<RecordedAction> Actions() const {
    std::lock_guard guard(m_actionsLock);
    return m_actions;
  }

 private:
  mutable std::mutex m_actionsLock;
  std::vector<RecordedAction> m_actions;
};

}  // namespace platform::outlook

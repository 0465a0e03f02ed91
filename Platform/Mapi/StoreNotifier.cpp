// Events are delivered one at a time in posting order; the sinks of one event are taken as
// counted references under the lock and called after it is released.
#include "Platform/Mapi/StoreNotifier.h"

#include <vector>

namespace platform::mapi {

StoreNotifier::~StoreNotifier() {
  {
    std::lock_guard guard(m_lock);
    m_stopping = true;
  }
  m_wake.notify_all();
  if (!m_thread.joinable()) return;
  // A sink that releases the last reference to its store ends the store on this thread; the
  // thread then returns from its loop right after, so it is let go instead of joining itself.
  if (m_thread.get_id() == std::this_thread::get_id())
    m_thread.detach();
  else
    m_thread.join();
}

ULONG_PTR StoreNotifier::Advise(std::optional<Bytes> entryFilter, ULONG eventMask,
                                IMAPIAdviseSink* sink) {
  std::lock_guard guard(m_lock);
  ULONG_PTR connection = m_nextConnection++;
  m_connections[connection] =
      Connection{std::move(entryFilter), eventMask, ComPtr<IMAPIAdviseSink>::Share(sink)};
  if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
  return connection;
}

HRESULT StoreNotifier::Unadvise(ULONG_PTR connection) {
  ComPtr<IMAPIAdviseSink> released;
  {
    std::lock_guard guard(m_lock);
    auto found = m_connections.find(connection);
    if (found == m_connections.end()) return MAPI_E_NOT_FOUND;
    released = std::move(found->second.sink);
    m_connections.erase(found);
  }
  return S_OK;  // `released` goes outside the lock: its Release may run any code
}

void StoreNotifier::Post(ObjectEvent event) {
  {
    std::lock_guard guard(m_lock);
    if (m_connections.empty()) return;  // nobody listens: nothing to keep
    m_queue.push_back(std::move(event));
  }
  m_wake.notify_all();
}

void StoreNotifier::Drain() {
  std::unique_lock guard(m_lock);
  m_idle.wait(guard, [this] { return (m_queue.empty() && !m_delivering) || m_stopping; });
}

void StoreNotifier::Run() {
  std::unique_lock guard(m_lock);
  for (;;) {
    m_wake.wait(guard, [this] { return m_stopping || !m_queue.empty(); });
    if (m_stopping) break;
    ObjectEvent event = std::move(m_queue.front());
    m_queue.pop_front();
    m_delivering = true;
    guard.unlock();
    Deliver(event);
    guard.lock();
    m_delivering = false;
    if (m_queue.empty()) m_idle.notify_all();
  }
  m_idle.notify_all();
}

void StoreNotifier::Deliver(const ObjectEvent& event) {
  std::vector<ComPtr<IMAPIAdviseSink>> sinks;
  {
    std::lock_guard guard(m_lock);
    for (const auto& [id, connection] : m_connections) {
      if (!(connection.mask & event.eventType)) continue;
      if (connection.filter && *connection.filter != event.entryId &&
          *connection.filter != event.parentId && *connection.filter != event.oldParentId)
        continue;
      sinks.push_back(connection.sink);
    }
  }
  if (sinks.empty()) return;
  // The notification points into copies that live until every sink has returned.
  ObjectEvent held = event;
  auto pointer = [](Bytes& bytes) {
    return bytes.empty() ? nullptr : reinterpret_cast<LPENTRYID>(bytes.data());
  };
  NOTIFICATION notification{};
  notification.ulEventType = held.eventType;
  OBJECT_NOTIFICATION& obj = notification.info.obj;
  obj.ulObjType = held.objectType;
  obj.cbEntryID = static_cast<ULONG>(held.entryId.size());
  obj.lpEntryID = pointer(held.entryId);
  obj.cbParentID = static_cast<ULONG>(held.parentId.size());
  obj.lpParentID = pointer(held.parentId);
  obj.cbOldID = static_cast<ULONG>(held.oldId.size());
  obj.lpOldID = pointer(held.oldId);
  obj.cbOldParentID = static_cast<ULONG>(held.oldParentId.size());
  obj.lpOldParentID = pointer(held.oldParentId);
  for (auto& sink : sinks) sink->OnNotify(1, &notification);
}

}  // namespace platform::mapi

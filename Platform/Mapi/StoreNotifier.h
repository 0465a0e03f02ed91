// The notifier of one store: advise sinks registered with Advise, and a thread of its own that
// delivers each posted object notification to the sinks whose event mask (and, when given at
// Advise, entry id of the object or its parent) match. Posting only queues, so the store never
// calls a sink while it holds its own lock; sinks may call back into the store. Thread-safe.
// The thread starts with the first Advise and is joined by the destructor.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "Platform/Mapi/MapiStoreInterfaces.h"
#include "Platform/Mapi/PropertyValue.h"

namespace platform::mapi {

struct ObjectEvent {
  ULONG eventType = 0;
  ULONG objectType = 0;
  Bytes entryId, parentId, oldId, oldParentId;
};

class StoreNotifier {
 public:
  StoreNotifier() = default;
  ~StoreNotifier();
  StoreNotifier(const StoreNotifier&) = delete;
  StoreNotifier& operator=(const StoreNotifier&) = delete;

  // A connection number above 0. The notifier holds a reference to the sink until Unadvise.
  ULONG_PTR Advise(std::optional<Bytes> entryFilter, ULONG eventMask, IMAPIAdviseSink* sink);
  // MAPI_E_NOT_FOUND for an unknown connection. A delivery in progress to that sink finishes.
  HRESULT Unadvise(ULONG_PTR connection);
  void Post(ObjectEvent event);
  // Returns once every event posted before the call has been delivered.
  void Drain();

 private:
  struct Connection {
    std::optional<Bytes> filter;
    ULONG mask = 0;
    ComPtr<IMAPIAdviseSink> sink;
  };
  void Run();
  void Deliver(const ObjectEvent& event);

  std::mutex m_lock;  // guards everything below
  std::condition_variable m_wake;
  std::condition_variable m_idle;
  std::map<ULONG_PTR, Connection> m_connections;
  std::deque<ObjectEvent> m_queue;
  ULONG_PTR m_nextConnection = 1;
  bool m_delivering = false;
  bool m_stopping = false;
  std::thread m_thread;
};

}  // namespace platform::mapi

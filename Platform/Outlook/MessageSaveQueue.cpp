#include "Platform/Outlook/MessageSaveQueue.h"

#include <cstdio>

#include "Platform/Mapi/StoreEntryId.h"

namespace platform::outlook {

MessageSaveQueue::MessageSaveQueue(mapi::MailStore& store, unsigned workers)
    : m_store(store), m_capacity(std::max(1u, workers) * 2u) {
  for (unsigned i = 0; i < std::max(1u, workers); ++i) m_workers.emplace_back([this] { Work(); });
}

MessageSaveQueue::~MessageSaveQueue() { Finish(); }

bool MessageSaveQueue::Push(const GUID& folder, mapi::MessageData data, std::string name) {
  std::unique_lock guard(m_lock);
  m_changed.wait(guard, [&] { return m_jobs.size() < m_capacity || m_failure; });
  if (m_failure || m_closed) return false;
  m_jobs.push_back(Job{folder, std::move(data), std::move(name)});
  m_changed.notify_all();
  return true;
}

void MessageSaveQueue::Finish() {
  {
    std::lock_guard guard(m_lock);
    m_closed = true;
  }
  m_changed.notify_all();
  for (auto& worker : m_workers)
    if (worker.joinable()) worker.join();
}

std::optional<std::string> MessageSaveQueue::Failure() {
  std::lock_guard guard(m_lock);
  return m_failure;
}

void MessageSaveQueue::Work() {
  while (true) {
    Job job;
    {
      std::unique_lock guard(m_lock);
      m_changed.wait(guard, [&] { return !m_jobs.empty() || m_closed; });
      if (m_jobs.empty()) return;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
      m_changed.notify_all();
      if (m_failure) continue;  // after a failure the rest is dropped, not saved
    }
    HRESULT hr = m_store.SaveMessage(mapi::NewGuid(), job.folder, job.data);
    if (SUCCEEDED(hr)) {
      ++m_saved;
      continue;
    }
    char sentence[64];
    std::snprintf(sentence, sizeof sentence, " (error 0x%08X)", static_cast<unsigned>(hr));
    std::lock_guard guard(m_lock);
    if (!m_failure) m_failure = "the store could not save " + job.name + sentence;
    m_changed.notify_all();
  }
}

}  // namespace platform::outlook

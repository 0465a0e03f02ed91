/*
 * Passes messages from a producer to worker threads that save them in the store. Push measures a
 * message, waits for room and queues it; Work takes jobs from the front and saves them with the
 * lock released. Producer and workers share one condition variable, so a notification wakes all
 * waiters and each rechecks its own condition. Finish closes the queue and joins the workers.
 */
#include "Platform/Outlook/MessageSaveQueue.h"

#include <cstdio>

#include "Platform/Mapi/StoreEntryId.h"

namespace platform::outlook {
namespace {

std::size_t PropertyBytes(const mapi::PropertyMap& props) {
  std::size_t size = 0;
  for (const auto& [id, value] : props) {
    size += value.bytes.size();
    for (const auto& item : value.items) size += item.size();
  }
  return size;
}

}  // namespace

// Recurses into embedded messages; container overhead and property ids are not counted.
std::size_t MessageSaveQueue::ApproximateSize(const mapi::MessageData& data) {
  std::size_t size = PropertyBytes(data.props);
  for (const auto& recipient : data.recipients) size += PropertyBytes(recipient.props);
  for (const auto& attachment : data.attachments) {
    size += PropertyBytes(attachment.props);
    if (attachment.embedded) size += ApproximateSize(*attachment.embedded);
  }
  return size;
}

// Zero workers counts as one, giving one thread and room for 2 waiting jobs; 4 workers give room
// for 8.
MessageSaveQueue::MessageSaveQueue(mapi::MailStore& store, unsigned workers)
    : m_store(store), m_capacity(std::max(1u, workers) * 2u) {
  for (unsigned i = 0; i < std::max(1u, workers); ++i) m_workers.emplace_back([this] { Work(); });
}

MessageSaveQueue::~MessageSaveQueue() { Finish(); }

bool MessageSaveQueue::Push(const GUID& folder, mapi::MessageData data, std::string name) {
  const std::size_t size = ApproximateSize(data);
  std::unique_lock guard(m_lock);
  // A message larger than the budget waits until nothing else is held, then goes alone.
  m_changed.wait(guard, [&] {
    // With 100 MiB held, a 40 MiB message waits, since 140 exceeds the limit of 128.
    return (m_jobs.size() < m_capacity &&
            (m_bytesHeld == 0 || m_bytesHeld + size <= kBytesHeldLimit)) ||
           m_failure;
  });
  if (m_failure || m_closed) return false;
  m_bytesHeld += size;
  m_jobs.push_back(Job{folder, std::move(data), std::move(name), size});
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
      // Closing alone does not end a worker: jobs still queued are taken first.
      if (m_jobs.empty()) return;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
      m_changed.notify_all();
      if (m_failure) {  // after a failure the rest is dropped, not saved
        m_bytesHeld -= job.size;
        continue;
      }
    }
    // Taken by the save, which lets go of it once the file's tree is built.
    HRESULT hr = m_store.SaveMessage(mapi::NewGuid(), job.folder, std::move(job.data));
    if (SUCCEEDED(hr)) ++m_saved;
    std::lock_guard guard(m_lock);
    // The bytes stay counted until the save returns, though the job's slot was freed when it left
    // the queue.
    m_bytesHeld -= job.size;
    if (FAILED(hr) && !m_failure) {
      char sentence[64];
      std::snprintf(sentence, sizeof sentence, " (error 0x%08X)", static_cast<unsigned>(hr));
      m_failure = "the store could not save " + job.name + sentence;
    }
    m_changed.notify_all();
  }
}

}  // namespace platform::outlook

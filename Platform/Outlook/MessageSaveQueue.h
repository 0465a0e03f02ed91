// Saves mapped messages into a store on a few worker threads. Each save of the store ends with a
// disk sync; with one writer the import waits for the disk at every message, with several the
// syncs overlap and the import runs at the speed of the parsing. Every message still goes
// through the store's own save (a whole file and one rename), so a stop at any point leaves
// only whole messages. After the first failed save nothing more is saved: the queue reports the
// failure and the caller stops. Push and Finish are for one producer thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Mapi/MailStore.h"

namespace platform::outlook {

class MessageSaveQueue {
 public:
  // Messages held (waiting or being saved) may add up to this many bytes of property values; a
  // larger message is taken once nothing else is held, so that memory stays within a small
  // multiple of the largest message.
  static constexpr std::size_t kBytesHeldLimit = 128u * 1024 * 1024;

  // `workers` threads (at least one) and room for `workers` * 2 waiting messages.
  MessageSaveQueue(mapi::MailStore& store, unsigned workers);
  ~MessageSaveQueue();  // Finish()
  MessageSaveQueue(const MessageSaveQueue&) = delete;
  MessageSaveQueue& operator=(const MessageSaveQueue&) = delete;

  // Queues `data` to be saved as a new message of `folder`; `name` names it in a failure.
  // Blocks while the queue is full (in count or in bytes). False (and the message dropped) once a
  // save has failed.
  bool Push(const GUID& folder, mapi::MessageData data, std::string name);
  // Waits until every queued message is saved and the workers have ended. Idempotent.
  void Finish();

  std::size_t Saved() const { return m_saved.load(); }
  // The sentence about the first failed save, if one failed.
  std::optional<std::string> Failure();

 private:
  struct Job {
    GUID folder;
    mapi::MessageData data;
    std::string name;
    std::size_t size = 0;
  };
  // The bytes of all property values of the message, its recipients and attachments.
  static std::size_t ApproximateSize(const mapi::MessageData& data);
  void Work();

  mapi::MailStore& m_store;
  std::size_t m_capacity;
  std::mutex m_lock;  // guards m_jobs, m_closed, m_failure, m_bytesHeld
  std::condition_variable m_changed;
  std::deque<Job> m_jobs;
  bool m_closed = false;
  std::optional<std::string> m_failure;
  std::size_t m_bytesHeld = 0;  // of the jobs waiting and being saved
  std::atomic<std::size_t> m_saved{0};
  std::vector<std::thread> m_workers;  // last: they start once everything above exists
};

}  // namespace platform::outlook

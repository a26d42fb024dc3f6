/*
 * Turns calls from recording threads into entries in a bounded queue and writes them out in order
 * on a separate thread. Message, Port and Lost build an Entry and Push it under the mutex; Run
 * swaps the whole queue out under the same mutex and writes the batch with the lock released. End
 * queues the last entry, waits for Run to reach it, then joins or detaches the thread. In a
 * browser build there is no thread and Push writes directly.
 */
#include "platform/session/QueuedWriter.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>
#if !defined(__EMSCRIPTEN__)
#include <thread>
#endif

namespace orsa::platform::session {

namespace {

struct Entry {
  int64_t micros = 0;
  EventKind kind = EventKind::kToDevice;
  std::string port{};
  std::vector<uint8_t> bytes{};
  uint64_t lost = 0;
};

// In the browser there is one thread, and the writer writes to memory: it writes at once.
#if defined(__EMSCRIPTEN__)
constexpr bool kWriterThread = false;
#else
constexpr bool kWriterThread = true;
#endif

}  // namespace

struct QueuedWriter::Shared {
  std::unique_ptr<SessionWriter> writer;
  Trouble trouble;
  size_t capacity = 0;

  std::mutex mutex;
  // Run waits on this for entries and End for `written`, hence notify_all: a single wake-up could
  // go to the wrong one.
  std::condition_variable changed;
  std::deque<Entry> queue;
  uint64_t dropped = 0;
  uint64_t droppedUnsaid = 0;  // not yet in a "lost" line
  bool ended = false;          // "end" is queued
  bool written = false;        // "end" is written
#if !defined(__EMSCRIPTEN__)
  std::thread thread;
#endif

  // Under the lock.
  void Push(Entry entry) {
    // Nothing may follow the end entry, since Run returns after the batch that holds it. Events
    // refused here are not counted as dropped.
    if (ended) return;
    if (!kWriterThread) {
      Write(entry);
      return;
    }
    if (queue.size() >= capacity) {
      ++dropped;
      ++droppedUnsaid;
      return;
    }
    // The lost entry takes the time of the first event accepted after the gap: with 3 dropped and
    // the next accepted at 5000, the queue gets a loss of 3 at 5000, then the event. The pair can
    // take the queue one past its capacity.
    if (droppedUnsaid > 0) {
      queue.push_back({.micros = entry.micros, .kind = EventKind::kLost, .lost = droppedUnsaid});
      droppedUnsaid = 0;
    }
    queue.push_back(std::move(entry));
    changed.notify_all();
  }

  void Write(const Entry& entry) {
    switch (entry.kind) {
      case EventKind::kToDevice:
      case EventKind::kFromDevice:
        writer->Message(entry.micros, entry.kind == EventKind::kToDevice, entry.port, entry.bytes);
        break;
      case EventKind::kLost:
        writer->Lost(entry.micros, entry.lost);
        break;
      case EventKind::kEnd:
        writer->End(entry.micros);
        break;
      default:
        writer->Port(entry.micros, entry.kind, entry.port);
        break;
    }
  }

  void Run() {
    bool failureSaid = false;
    bool dropSaid = false;
    for (;;) {
      std::deque<Entry> batch;
      bool dropping = false;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !queue.empty(); });
        batch.swap(queue);
        dropping = dropped > 0;
      }
      bool sawEnd = false;
      for (const Entry& entry : batch) {
        Write(entry);
        sawEnd = sawEnd || entry.kind == EventKind::kEnd;
      }
      if (trouble && !failureSaid && !writer->Good()) {
        failureSaid = true;
        trouble(*writer, WriterTrouble::kWriteFailed, writer->Failure());
      }
      if (trouble && !dropSaid && dropping) {
        dropSaid = true;
        trouble(*writer, WriterTrouble::kEventsDropped, {});
      }
      if (sawEnd) {
        // Set under the lock, or End could test the flag just before it changes and then sleep
        // through the notification.
        std::lock_guard lock(mutex);
        written = true;
        changed.notify_all();
        return;
      }
    }
  }
};

QueuedWriter::QueuedWriter(std::unique_ptr<SessionWriter> writer, Trouble trouble, size_t capacity)
    : shared_(std::make_shared<Shared>()) {
  shared_->writer = std::move(writer);
  shared_->trouble = std::move(trouble);
  shared_->capacity = capacity;
  // The thread holds the state it works on: left running at the end, it outlives this object.
#if !defined(__EMSCRIPTEN__)
  shared_->thread = std::thread([shared = shared_] { shared->Run(); });
#endif
}

QueuedWriter::~QueuedWriter() {
  End(0, std::chrono::steady_clock::now());
}

void QueuedWriter::Message(int64_t micros, bool toDevice, const std::string& port,
                           std::span<const uint8_t> bytes) {
  // The bytes are copied because the caller's span need not live until the write, and before
  // locking, to keep the time under the lock short.
  Entry entry{.micros = micros,
              .kind = toDevice ? EventKind::kToDevice : EventKind::kFromDevice,
              .port = port,
              .bytes = std::vector<uint8_t>(bytes.begin(), bytes.end())};
  std::lock_guard lock(shared_->mutex);
  shared_->Push(std::move(entry));
}

void QueuedWriter::Port(int64_t micros, EventKind kind, const std::string& port) {
  Entry entry{.micros = micros, .kind = kind, .port = port};
  std::lock_guard lock(shared_->mutex);
  shared_->Push(std::move(entry));
}

void QueuedWriter::Lost(int64_t micros, uint64_t count) {
  Entry entry{.micros = micros, .kind = EventKind::kLost, .lost = count};
  std::lock_guard lock(shared_->mutex);
  shared_->Push(std::move(entry));
}

bool QueuedWriter::End(int64_t micros, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(shared_->mutex);
  if (!kWriterThread) {
    if (!shared_->ended) shared_->writer->End(micros);
    shared_->ended = shared_->written = true;
    return true;
  }
  // A second call, such as the destructor's after an explicit End, queues nothing and only waits
  // again.
  if (!shared_->ended) {
    if (shared_->droppedUnsaid > 0) {
      shared_->queue.push_back(
          {.micros = micros, .kind = EventKind::kLost, .lost = shared_->droppedUnsaid});
      shared_->droppedUnsaid = 0;
    }
    shared_->queue.push_back({.micros = micros, .kind = EventKind::kEnd});
    shared_->ended = true;
    shared_->changed.notify_all();
  }
  // A deadline already past, as the destructor passes, makes this return at once with the current
  // state.
  const bool written =
      shared_->changed.wait_until(lock, deadline, [this] { return shared_->written; });
#if !defined(__EMSCRIPTEN__)
  if (shared_->thread.joinable()) {
    if (written) {
      lock.unlock();
      shared_->thread.join();
    } else {
      // Destroying a std::thread that is still joinable would terminate the process. Detached, it
      // carries on with its own share of the state.
      shared_->thread.detach();
    }
  }
#endif
  return written;
}

const std::string& QueuedWriter::Name() const {
  return shared_->writer->Name();
}

uint64_t QueuedWriter::Dropped() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->dropped;
}

std::string QueuedWriter::Failure() const {
  return shared_->writer->Failure();
}

}  // namespace orsa::platform::session

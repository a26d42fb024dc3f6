#include "app/WorkerThread.h"

namespace orsa {

void WorkerThread::Start(std::function<void()> job) {
  ended_ = std::make_shared<platform::ManualResetEvent>(false);
  thread_ = platform::Thread([job = std::move(job), ended = ended_] {
    job();
    ended->Set();
  });
}

void WorkerThread::Join() {
  if (thread_.joinable()) thread_.join();
}

bool WorkerThread::JoinWithin(int millis) {
  if (!thread_.joinable()) return true;
  if (!ended_->WaitFor(millis)) return false;
  thread_.join();
  return true;
}

}  // namespace orsa

#pragma once
// The page's one thread, shared cooperatively. The window runs on the page's own stack (the main
// fiber); each worker runs on a fiber of its own. A wait on a worker hands the thread back to the
// main fiber; a wait on the main fiber runs the workers that can go on, then yields to the browser
// (Asyncify) until the earliest deadline or until the page wakes it (MIDI input, a click). Between
// two waits a fiber runs alone, so nothing else can come between its test and its wait.

#include <functional>
#include <memory>
#include <optional>

namespace orsa::platform::web {

using Ready = std::function<bool()>;

// Milliseconds of the page's monotonic clock (performance.now()).
double NowMillis();

// Returns once `ready()` holds or the deadline (NowMillis) has passed; `ready` is tested first,
// before anything waits.
void WaitUntil(const Ready& ready, std::optional<double> deadline);

// Work done on the main fiber before each look at the waiting fibers: the MIDI backend hands on
// what the browser delivered, the page its clicks. A pump runs between fibers, never inside one.
void AddPump(std::function<void()> pump);

struct FiberState;

// A worker's fiber, shaped like std::thread for the window's worker handle.
class FiberThread {
 public:
  FiberThread() = default;
  template <typename Job>
  explicit FiberThread(Job&& job) : state_(Start(std::function<void()>(std::forward<Job>(job)))) {}
  FiberThread(FiberThread&&) noexcept = default;
  FiberThread& operator=(FiberThread&&) noexcept = default;
  ~FiberThread();

  bool joinable() const { return state_ != nullptr; }
  // Waits, yielding, until the job has returned.
  void join();

 private:
  static std::shared_ptr<FiberState> Start(std::function<void()> job);
  std::shared_ptr<FiberState> state_;
};

}  // namespace orsa::platform::web

#include "platform/web/Cooperative.h"

#include <emscripten.h>
#include <emscripten/fiber.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <vector>

namespace orsa::platform::web {

// Each worker's own C stack, and the room Asyncify needs to unwind it at a wait: the engine's
// deepest wait (the block transfer inside an update run) keeps well under a tenth of either.
constexpr size_t kFiberStackBytes = 512 * 1024;
constexpr size_t kUnwindBytes = 256 * 1024;
// The longest stretch the main fiber runs fibers without letting the browser paint and deliver
// events: about one frame.
constexpr double kLongestRunMillis = 16;

struct FiberState {
  emscripten_fiber_t fiber{};
  std::vector<char> stack;
  std::vector<char> unwind;
  std::function<void()> job;
  Ready ready;
  std::optional<double> deadline;
  bool finished = false;
};

namespace {

struct MainFiber {
  emscripten_fiber_t fiber{};
  std::vector<char> unwind = std::vector<char>(kUnwindBytes);
  bool initialized = false;
};

MainFiber& Main() {
  static MainFiber main;
  return main;
}
// The fiber running now; null on the main fiber.
FiberState* current = nullptr;
std::vector<std::shared_ptr<FiberState>> fibers;
std::vector<std::function<void()>> pumps;
double lastYield = 0;

// Yields to the browser for up to `ms`; the page ends it early through Module.orsaWake().
// The formatter would split the script's operators.
// clang-format off
EM_JS(void, orsa_browser_wait, (double ms), {
  Asyncify.handleSleep(function(wakeUp) {
    var done = false;
    var timer = 0;
    var finish = function() {
      if (done) return;
      done = true;
      clearTimeout(timer);
      if (Module.orsaWaiter == finish) Module.orsaWaiter = null;
      wakeUp();
    };
    Module.orsaWaiter = finish;
    if (Module.orsaWakePending) {
      Module.orsaWakePending = false;
      // A wake that came while the page's code ran: return at the next task, not at once, so that
      // the browser still gets its turn.
      Module.orsaYieldNow(finish);
      return;
    }
    if (ms <= 0) {
      Module.orsaYieldNow(finish);
    } else {
      timer = setTimeout(finish, ms);
    }
  });
});
// clang-format on

void RunFiberEntry(void* arg) {
  auto* state = static_cast<FiberState*>(arg);
  try {
    state->job();
  } catch (...) {
    // An exception leaving a worker ends a native program (std::terminate); the page stops too,
    // and says so (page.js).
    std::abort();
  }
  state->finished = true;
  state->job = nullptr;
  emscripten_fiber_swap(&state->fiber, &Main().fiber);
}

bool Due(const std::optional<double>& deadline, double now) {
  return deadline && now >= *deadline;
}

// Runs every fiber that can go on, once; true when any ran.
bool RunReadyFibers() {
  bool ran = false;
  // Fibers started meanwhile wait for the next round, as a new thread gets its turn later.
  const std::vector<std::shared_ptr<FiberState>> round = fibers;
  for (const std::shared_ptr<FiberState>& state : round) {
    if (state->finished) continue;
    const bool started = static_cast<bool>(state->ready) || state->deadline.has_value();
    const bool go =
        !started || (state->ready && state->ready()) || Due(state->deadline, NowMillis());
    if (!go) continue;
    current = state.get();
    emscripten_fiber_swap(&Main().fiber, &state->fiber);
    current = nullptr;
    ran = true;
  }
  std::erase_if(fibers, [](const std::shared_ptr<FiberState>& s) { return s->finished; });
  return ran;
}

void RunPumps() {
  for (const std::function<void()>& pump : pumps) pump();
}

// The earliest deadline of anyone waiting, `own` included.
std::optional<double> NextDeadline(std::optional<double> own) {
  for (const std::shared_ptr<FiberState>& state : fibers) {
    if (state->finished || !state->deadline) continue;
    if (!own || *state->deadline < *own) own = state->deadline;
  }
  return own;
}

void WaitOnMain(const Ready& ready, std::optional<double> deadline) {
  while (true) {
    RunPumps();
    if (ready()) return;
    if (Due(deadline, NowMillis())) return;
    const bool ran = RunReadyFibers();
    const double now = NowMillis();
    if (ran && now - lastYield < kLongestRunMillis) continue;
    if (ran) {
      orsa_browser_wait(0);
    } else {
      const std::optional<double> next = NextDeadline(deadline);
      // With no deadline anywhere, only the page can end the wait.
      orsa_browser_wait(next ? std::max(0.0, *next - now) : 3.6e6);
    }
    lastYield = NowMillis();
  }
}

}  // namespace

double NowMillis() {
  return emscripten_get_now();
}

void AddPump(std::function<void()> pump) {
  pumps.push_back(std::move(pump));
}

void WaitUntil(const Ready& ready, std::optional<double> deadline) {
  if (current == nullptr) {
    WaitOnMain(ready, deadline);
    return;
  }
  FiberState* self = current;
  while (!ready() && !Due(deadline, NowMillis())) {
    self->ready = ready;
    self->deadline = deadline;
    emscripten_fiber_swap(&self->fiber, &Main().fiber);
  }
  self->ready = [] { return true; };
  self->deadline.reset();
}

std::shared_ptr<FiberState> FiberThread::Start(std::function<void()> job) {
  MainFiber& main = Main();
  if (!main.initialized) {
    emscripten_fiber_init_from_current_context(&main.fiber, main.unwind.data(), main.unwind.size());
    main.initialized = true;
  }
  auto state = std::make_shared<FiberState>();
  state->stack.resize(kFiberStackBytes);
  state->unwind.resize(kUnwindBytes);
  state->job = std::move(job);
  emscripten_fiber_init(&state->fiber, &RunFiberEntry, state.get(), state->stack.data(),
                        state->stack.size(), state->unwind.data(), state->unwind.size());
  fibers.push_back(state);
  return state;
}

FiberThread::~FiberThread() {
  // As with std::thread, a worker must have been joined; one left running ends the page.
  if (state_ && !state_->finished) std::terminate();
}

void FiberThread::join() {
  const std::shared_ptr<FiberState> state = std::move(state_);
  WaitUntil([&state] { return state->finished; }, std::nullopt);
}

}  // namespace orsa::platform::web

// A whole model '2' update (5,267 blocks) against the instant simulated device.
//
// RealClock: on the real clock, the device answering from the bus's dispatcher thread (the MIDI
// callback thread), the reboot waits excluded: each 500 ms step is cut to 1 ms and the time spent
// in them is taken off. Each iteration runs the update twice, with the protocol's wait for input
// and with that wait written as a literal 1 ms sleep loop, and reports both and their ratio.
//
// VirtualClock: the same update with every wait, the 10 s reboot waits included, in virtual time;
// the figure is its wall time.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "devsim/SimulatedDevice.h"
#include "engine/UpdateEngine.h"
#include "engine/WindowMessages.h"
#include "platform/RealClock.h"
#include "platform/RealTimeDispatcher.h"
#include "platform/VirtualClock.h"
#include "platform/midi/MidiDriver.h"
#include "platform/midi/virtual/VirtualBus.h"

namespace {

using orsa::platform::Millis;
using SteadyClock = std::chrono::steady_clock;

constexpr Millis kRebootStepMillis = 500;
constexpr Millis kShortenedRebootStepMillis = 1;
constexpr Millis kHeartbeatPeriodMillis = 50;

// The real clock, with the reboot waits cut short and timed, and the poll optionally a literal
// sleep of its full millisecond whatever arrives.
class BenchClock final : public orsa::platform::IClock {
 public:
  explicit BenchClock(bool literalSleepLoop) : literal_(literalSleepLoop) {}

  Millis Now() override { return real_.Now(); }
  void Sleep(Millis ms) override {
    if (ms < kRebootStepMillis) {
      real_.Sleep(ms);
      return;
    }
    const auto start = SteadyClock::now();
    real_.Sleep(kShortenedRebootStepMillis);
    rebootWaits += SteadyClock::now() - start;
  }
  bool WaitUntil(Millis ms, const std::function<bool()>& woken) override {
    if (!literal_) return real_.WaitUntil(ms, woken);
    for (Millis slept = 0; slept < ms && !woken(); ++slept) real_.Sleep(1);
    return woken();
  }
  void Wake() override { real_.Wake(); }

  SteadyClock::duration rebootWaits{};

 private:
  bool literal_;
  orsa::platform::RealClock& real_ = orsa::platform::RealClock::Instance();
};

// Closes every box at once; remembers whether the run reported an error.
class BenchWindow final : public orsa::platform::IWindow {
 public:
  bool Post(uint32_t message, uintptr_t wparam, intptr_t) override {
    if (message == orsa::UM_NOTIFY &&
        (wparam == orsa::kNotifyError || wparam == orsa::kNotifyInformation)) {
      if (wparam == orsa::kNotifyError) failed = true;
      orsa::GetUpdateEngine().notificationEvent.Set();
    }
    return true;
  }
  std::atomic<bool> failed{false};
};

// One update on the real clock; the seconds it took without the reboot waits, or a negative
// value when it failed.
double TimedRealClockRun(bool literalSleepLoop) {
  BenchClock clock(literalSleepLoop);
  orsa::platform::ScopedClock scopedClock(clock);
  orsa::platform::RealTimeDispatcher dispatcher;
  orsa::platform::midi::VirtualBus bus(dispatcher);
  orsa::devsim::DeviceConfig config;
  config.heartbeatPeriod = kHeartbeatPeriodMillis;
  double seconds = -1;
  {
    orsa::devsim::SimulatedDevice device(bus, config);
    device.PowerOn();
    orsa::platform::midi::SetDriver(bus.CreateDriver());
    orsa::CUpdateEngine& engine = orsa::GetUpdateEngine();
    BenchWindow window;
    if (engine.Connect(&window)) {
      engine.BuildNewFirmwareList();
      const auto start = SteadyClock::now();
      const bool updated = engine.RunUpdate(&window);
      const auto elapsed = SteadyClock::now() - start - clock.rebootWaits;
      if (updated && !window.failed) seconds = std::chrono::duration<double>(elapsed).count();
    }
    orsa::DestroyUpdateEngine();
  }
  dispatcher.Drain();
  orsa::platform::midi::SetDriver(nullptr);
  return seconds;
}

void BM_ModelTwoUpdate_RealClock(benchmark::State& state) {
  double waitTotal = 0;
  double literalTotal = 0;
  for (auto _ : state) {
    const double wait = TimedRealClockRun(false);
    const double literal = TimedRealClockRun(true);
    if (wait < 0 || literal < 0) {
      state.SkipWithError("the update failed");
      return;
    }
    state.SetIterationTime(wait);
    waitTotal += wait;
    literalTotal += literal;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["wait_for_input_s"] = waitTotal / runs;
  state.counters["literal_sleep_s"] = literalTotal / runs;
  state.counters["speedup"] = literalTotal / waitTotal;
}

void BM_ModelTwoUpdate_VirtualClock(benchmark::State& state) {
  for (auto _ : state) {
    orsa::platform::VirtualClock clock;
    orsa::platform::ScopedClock scopedClock(clock);
    orsa::platform::midi::VirtualBus bus(clock);
    {
      orsa::devsim::SimulatedDevice device(bus, {});
      device->GetTranscript().SetKeeping(false);
      device.PowerOn();
      orsa::platform::midi::SetDriver(bus.CreateDriver());
      orsa::CUpdateEngine& engine = orsa::GetUpdateEngine();
      BenchWindow window;
      state.PauseTiming();
      const bool connected = engine.Connect(&window);
      if (connected) engine.BuildNewFirmwareList();
      state.ResumeTiming();
      if (!connected || !engine.RunUpdate(&window) || window.failed) {
        state.SkipWithError("the update failed");
      }
      state.counters["virtual_s"] = clock.Now() / 1000.0;
      orsa::DestroyUpdateEngine();
    }
    orsa::platform::midi::SetDriver(nullptr);
  }
}

BENCHMARK(BM_ModelTwoUpdate_RealClock)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelTwoUpdate_VirtualClock)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

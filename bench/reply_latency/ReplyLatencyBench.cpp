// How long a waiting transaction takes to notice a reply: from the receive handler having recorded
// the reply (on the bus's dispatcher thread, which plays the MIDI callback thread) to the worker's
// transaction returning, in real time. Next to it, the same wait written as a literal 1 ms sleep
// loop. Each reports the median and the 99th percentile in microseconds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "midi/DeviceDiscovery.h"
#include "midi/MidiPortManager.h"
#include "platform/RealClock.h"
#include "platform/RealTimeDispatcher.h"
#include "platform/midi/MidiDriver.h"
#include "platform/midi/virtual/VirtualBus.h"
#include "protocol/DeviceProtocol.h"

namespace {

using orsa::protocol::CDeviceProtocol;
using SteadyClock = std::chrono::steady_clock;

// The wait as a literal sleep loop: a poll sleeps its full millisecond whatever arrives.
class SleepLoopClock final : public orsa::platform::IClock {
 public:
  orsa::platform::Millis Now() override { return real_.Now(); }
  void Sleep(orsa::platform::Millis ms) override { real_.Sleep(ms); }
  bool WaitUntil(orsa::platform::Millis ms, const std::function<bool()>& woken) override {
    for (orsa::platform::Millis slept = 0; slept < ms && !woken(); ++slept) real_.Sleep(1);
    return woken();
  }
  void Wake() override {}

 private:
  orsa::platform::RealClock& real_ = orsa::platform::RealClock::Instance();
};

class NoProgress final : public orsa::protocol::IProgressTicker {
 public:
  void Tick(int32_t, int32_t) override {}
};

// The protocol object, with the moment its handler last recorded a message.
struct TimedProtocol {
  NoProgress ticker;
  CDeviceProtocol protocol{ticker};
  std::atomic<int64_t> recordedAt{0};
};

void TimedRoute(void* context, const uint8_t* bytes, uint32_t length) {
  // Taken just before the handler records, so that the worker, once it sees the reply, sees
  // this moment too.
  auto* timed = static_cast<TimedProtocol*>(context);
  timed->recordedAt.store(SteadyClock::now().time_since_epoch().count(), std::memory_order_relaxed);
  CDeviceProtocol::RouteIncomingMessage(&timed->protocol, bytes, length);
}

void MeasureReplyLatency(benchmark::State& state, bool literalSleepLoop) {
  SleepLoopClock sleepLoop;
  std::unique_ptr<orsa::platform::ScopedClock> scopedClock;
  if (literalSleepLoop) scopedClock = std::make_unique<orsa::platform::ScopedClock>(sleepLoop);

  orsa::platform::RealTimeDispatcher dispatcher;
  orsa::platform::midi::VirtualBus bus(dispatcher);
  const auto input = bus.AddHostInput(L"ORSA70M/BENCH");
  // The device answers each version request at once, from the dispatcher thread.
  bus.AddHostOutput(L"ORSA70M/BENCH", [&bus, input](const std::vector<uint8_t>& m) {
    if (m.size() == 11)
      bus.Emit(input, {0xF0, 0x43, 0x7D, 0x10, 0x58, 0x32, m[6], 0x61, 0x01, 0x2C, 0xF7});
  });
  orsa::platform::midi::SetDriver(bus.CreateDriver());
  orsa::CreateMidiPortManager();
  TimedProtocol timed;
  if (!orsa::FindAndOpenDevice(&TimedRoute, &timed)) {
    state.SkipWithError("no device");
    return;
  }

  std::vector<double> micros;
  for (auto _ : state) {
    int32_t version = 0;
    timed.protocol.RequestVersion(1, version);
    const int64_t returned = SteadyClock::now().time_since_epoch().count();
    const auto latency = std::chrono::duration<double>(
        SteadyClock::duration(returned - timed.recordedAt.load(std::memory_order_relaxed)));
    state.SetIterationTime(latency.count());
    micros.push_back(latency.count() * 1e6);
    benchmark::DoNotOptimize(version);
  }
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  }

  orsa::DestroyMidiPortManager();
  dispatcher.Drain();
  orsa::platform::midi::SetDriver(nullptr);
}

void BM_ReplyLatency_PollingWait(benchmark::State& state) {
  MeasureReplyLatency(state, false);
}
void BM_ReplyLatency_LiteralSleepLoop(benchmark::State& state) {
  MeasureReplyLatency(state, true);
}

BENCHMARK(BM_ReplyLatency_PollingWait)
    ->UseManualTime()
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplyLatency_LiteralSleepLoop)
    ->UseManualTime()
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

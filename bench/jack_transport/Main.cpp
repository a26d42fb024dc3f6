// jack_transport_bench: one side of a request/answer round trip over JACK, for run.sh.
//
//   jack_transport_bench respond [--port-name NAME]
//   jack_transport_bench request --port-name NAME [--blocks N] [--device]
//
// respond runs the minimal responder until SIGINT or SIGTERM.
// request sends N bulk-dump blocks of 532 bytes to the port pair NAME, one at a time, each after
// the 11-byte answer to the previous one, and prints the server's cycle and the time per block,
// in milliseconds and in cycles. With --device the pair is a simulated device: its DSP is put
// into update mode and erased first, and every answer must be a block acknowledgement with
// result 0.

#include <signal.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "bench/jack_transport/Requester.h"
#include "bench/jack_transport/Responder.h"
#include "devsim/BulkDump.h"
#include "devsim/CommandMessage.h"
#include "devsim/DeviceModel.h"

namespace {

using namespace orsa::bench;
using namespace orsa::devsim;
using Clock = std::chrono::steady_clock;

constexpr char kFloorPortName[] = "transport-floor";
constexpr char kResponderClient[] = "bench-responder";
constexpr char kRequesterClient[] = "bench-requester";
constexpr Component kWritten = Component::Dsp;
constexpr int kDefaultBlocks = 2000;
constexpr int kWarmUpBlocks = 20;  // round trips before the timing starts
constexpr auto kAnswerTimeout = std::chrono::seconds(5);
constexpr double kHighPercentile = 0.99;

Bytes Command(uint8_t command, uint16_t value) {
  return EncodeCommandMessage({Address(kWritten), command, value});
}

// The full blocks of the written component (its shorter tail block left out), in order.
std::vector<Bytes> FullBlocks() {
  std::vector<Bytes> blocks;
  for (uint32_t block = 0; block + 1 < BlockCount(kWritten); ++block) {
    std::vector<uint8_t> data(kBlockSize);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(block * 7 + i);
    blocks.push_back(EncodeBulkDump(Layout(kWritten).tag, block, data));
  }
  return blocks;
}

// Asks and checks that the answer is `reply` with `value`.
void Expect(Requester& requester, const Bytes& request, uint8_t reply, uint8_t value,
            const char* what) {
  const auto answer = requester.Ask(request, kCommandMessageLength, kAnswerTimeout);
  if (!answer) throw std::runtime_error(std::string("no answer to ") + what);
  if ((*answer)[7] != reply || (*answer)[8] != 0 || (*answer)[9] != value) {
    throw std::runtime_error(std::string("unexpected answer to ") + what);
  }
}

template <typename Duration>
double Milliseconds(Duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

int Request(const std::string& portName, int blocks, bool device) {
  Requester requester(kRequesterClient, portName);
  if (device) {
    Expect(requester, Command(kCommandMode, kModeUpdate), kReplyMode, kModeUpdate,
           "the mode change");
    Expect(requester, Command(kCommandErase, 0), kReplyErase, 0, "the erase");
  }
  const std::vector<Bytes> messages = FullBlocks();
  std::vector<Clock::duration> times;
  times.reserve(blocks);
  for (int i = 0; i < kWarmUpBlocks + blocks; ++i) {
    const Bytes& message = messages[i % messages.size()];
    const auto start = Clock::now();
    const auto answer = requester.Ask(message, kCommandMessageLength, kAnswerTimeout);
    const auto time = Clock::now() - start;
    if (!answer) throw std::runtime_error("no answer to block " + std::to_string(i));
    if (device && ((*answer)[7] != kReplyBlockAcknowledge || (*answer)[9] != 0)) {
      throw std::runtime_error("block " + std::to_string(i) + " not acknowledged");
    }
    if (i >= kWarmUpBlocks) times.push_back(time);
  }

  Clock::duration total{};
  for (const auto time : times) total += time;
  std::sort(times.begin(), times.end());
  const jack_nframes_t frames = requester.CycleFrames();
  const jack_nframes_t rate = requester.SampleRate();
  const double cycle =
      Milliseconds(std::chrono::duration<double>(static_cast<double>(frames) / rate));
  const auto print = [cycle](const char* name, double milliseconds) {
    std::printf("%s_ms %.4f (%.3f cycles)\n", name, milliseconds, milliseconds / cycle);
  };
  std::printf("blocks %d\n", blocks);
  std::printf("block_bytes %zu\n", messages.front().size());
  std::printf("cycle_ms %.6f (%u frames at %u Hz)\n", cycle, frames, rate);
  print("mean", Milliseconds(total) / blocks);
  print("median", Milliseconds(times[times.size() / 2]));
  print("p99",
        Milliseconds(
            times[static_cast<size_t>(kHighPercentile * static_cast<double>(times.size() - 1))]));
  return 0;
}

int Respond(const std::string& portName) {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // before the JACK threads start
  Responder responder(kResponderClient, portName, Command(kReplyBlockAcknowledge, 0));
  std::printf("responding on \"%s\"\n", portName.c_str());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stopSignals, &signal);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"One side of a request/answer round trip over JACK.", "jack_transport_bench"};
  app.require_subcommand(1);
  std::string portName = kFloorPortName;
  int blocks = kDefaultBlocks;
  bool device = false;

  auto* respond = app.add_subcommand("respond", "Answer every System Exclusive message");
  respond->add_option("--port-name", portName, "Name of the port pair")->capture_default_str();
  auto* request = app.add_subcommand("request", "Send blocks and time the answers");
  request->add_option("--port-name", portName, "Name of the port pair")->capture_default_str();
  request->add_option("--blocks", blocks, "Blocks timed")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  request->add_flag("--device", device, "The pair is a simulated device");
  CLI11_PARSE(app, argc, argv);

  try {
    return respond->parsed() ? Respond(portName) : Request(portName, blocks, device);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "jack_transport_bench: %s\n", error.what());
    return 1;
  }
}

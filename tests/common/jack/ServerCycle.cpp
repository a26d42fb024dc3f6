#include "tests/common/jack/ServerCycle.h"

#include <jack/jack.h>

namespace orsa::testing {
namespace {

constexpr double kBlocksOfAnUpdate = 5267;
constexpr double kCyclesPerBlock = 2;
// The slowest cycle the suite is run with, for a limit without a server to ask.
constexpr std::chrono::duration<double> kSlowestCycle{1024.0 / 48000};

}  // namespace

std::optional<std::chrono::duration<double>> JackServerCycle() {
  jack_client_t* client = jack_client_open("orsa-test-cycle", JackNoStartServer, nullptr);
  if (client == nullptr) return std::nullopt;
  const std::chrono::duration<double> cycle(static_cast<double>(jack_get_buffer_size(client)) /
                                            jack_get_sample_rate(client));
  jack_client_close(client);
  return cycle;
}

std::chrono::seconds UpdateLimitOnJack(std::chrono::seconds base) {
  const std::chrono::duration<double> cycle = JackServerCycle().value_or(kSlowestCycle);
  return base + std::chrono::duration_cast<std::chrono::seconds>(kBlocksOfAnUpdate *
                                                                 kCyclesPerBlock * cycle);
}

}  // namespace orsa::testing

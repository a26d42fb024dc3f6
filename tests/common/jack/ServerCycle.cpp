#include "tests/common/jack/ServerCycle.h"

#include <cstdlib>

namespace orsa::testing {
namespace {

constexpr double kBlocksOfAnUpdate = 5267;
constexpr double kCyclesPerBlock = 2;
// What scripts/jack-server.sh starts the test servers with unless these variables say otherwise.
constexpr char kRateVariable[] = "ORSA_JACK_RATE";
constexpr char kPeriodVariable[] = "ORSA_JACK_PERIOD";
constexpr double kDefaultRate = 192000;
constexpr double kDefaultPeriod = 128;

double Setting(const char* variable, double fallback) {
  const char* text = std::getenv(variable);
  const double value = text != nullptr ? std::atof(text) : 0;
  return value > 0 ? value : fallback;
}

}  // namespace

// Read from the settings the server was started with, not asked of the server: a client opened
// while the test's programs talk to the server has hung in the JACK library for minutes.
std::chrono::duration<double> JackServerCycle() {
  return std::chrono::duration<double>(Setting(kPeriodVariable, kDefaultPeriod) /
                                       Setting(kRateVariable, kDefaultRate));
}

std::chrono::seconds UpdateLimitOnJack(std::chrono::seconds base) {
  const std::chrono::duration<double> cycle = JackServerCycle();
  return ORSA_TEST_TIME_FACTOR * (base + std::chrono::duration_cast<std::chrono::seconds>(
                                             kBlocksOfAnUpdate * kCyclesPerBlock * cycle));
}

}  // namespace orsa::testing

#include <mutex>

#include "platform/midi/DefaultDriver.h"
#include "platform/midi/MidiDriver.h"

namespace orsa::platform::midi {
namespace {
std::mutex registryMutex;
std::shared_ptr<IMidiDriver> installed;
}  // namespace

std::shared_ptr<IMidiDriver> CurrentDriver() {
  std::lock_guard lock(registryMutex);
  if (!installed) installed = CreateDefaultDriver();
  return installed;
}

IMidiDriver& Driver() {
  return *CurrentDriver();
}

void SetDriver(std::shared_ptr<IMidiDriver> driver) {
  std::lock_guard lock(registryMutex);
  installed = std::move(driver);
}

}  // namespace orsa::platform::midi

// The simulated device as a WebAssembly module of its own, for the page's browser tests: the test
// stand-in for Web MIDI (midi-standin.js) hands it what the page sends and turns what it sends,
// and its ports coming and going, into MIDI events. Its delayed work runs on the page's timers.

#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "devsim/DeviceModel.h"
#include "devsim/FaultText.h"
#include "platform/Scheduler.h"

EM_JS(void, orsa_device_publish, (const char* input, const char* output),
      { Module.onPublish(UTF8ToString(input), output ? UTF8ToString(output) : null); });
EM_JS(void, orsa_device_withdraw, (), { Module.onWithdraw(); });
EM_JS(void, orsa_device_send, (const uint8_t* bytes, uint32_t length),
      { Module.onSend(HEAPU8.slice(bytes, bytes + length)); });
EM_JS(void, orsa_device_schedule, (int task, double delay), {
  setTimeout(
      function() { Module._orsa_device_run(task); }, delay);
});

namespace {

using orsa::devsim::Component;

// Tasks on the page's timers, each run once.
class PageScheduler final : public orsa::platform::IScheduler {
 public:
  orsa::platform::Millis Now() override {
    return static_cast<orsa::platform::Millis>(emscripten_get_now() - start_);
  }
  void Post(orsa::platform::Millis delay, std::function<void()> task) override {
    const int id = next_++;
    tasks_.emplace(id, std::move(task));
    orsa_device_schedule(id, delay);
  }
  void Run(int id) {
    auto it = tasks_.find(id);
    if (it == tasks_.end()) return;
    std::function<void()> task = std::move(it->second);
    tasks_.erase(it);
    task();
  }

 private:
  const double start_ = emscripten_get_now();
  int next_ = 1;
  std::map<int, std::function<void()>> tasks_;
};

class PagePorts final : public orsa::devsim::IDevicePorts {
 public:
  void Publish(const orsa::devsim::PortNames& names, Receiver receiver) override {
    receiver_ = std::move(receiver);
    orsa_device_publish(names.hostInput.c_str(),
                        names.hostOutput.empty() ? nullptr : names.hostOutput.c_str());
  }
  void Withdraw() override {
    receiver_ = nullptr;
    orsa_device_withdraw();
  }
  void Send(const std::vector<uint8_t>& message) override {
    orsa_device_send(message.data(), static_cast<uint32_t>(message.size()));
  }
  void Receive(std::vector<uint8_t> message) {
    if (receiver_) receiver_(std::move(message));
  }

 private:
  Receiver receiver_;
};

PageScheduler scheduler;
std::shared_ptr<PagePorts> ports;
std::shared_ptr<orsa::devsim::DeviceModel> device;
orsa::devsim::DeviceConfig config;

Component ComponentOf(int index) {
  return static_cast<Component>(index);
}

}  // namespace

extern "C" {

// Sets up the device that the next power-on starts: model '1' or '2', a timing profile's name.
EMSCRIPTEN_KEEPALIVE int orsa_device_configure(int model, const char* profile) {
  config = {};
  config.model = static_cast<char>(model);
  const auto named = orsa::devsim::TimingProfile::Named(profile);
  if (!named) return 1;
  config.profile = *named;
  return 0;
}

// Adds a fault as the simulator's command line writes it: kind is "silence", "refuse",
// "result", "version-after-write", "stuck-mode", "installed" or "never-return". 0 when it was
// understood.
EMSCRIPTEN_KEEPALIVE int orsa_device_fault(const char* kindText, const char* text) {
  const std::string kind = kindText;
  orsa::devsim::Faults& faults = config.faults;
  try {
    if (kind == "silence") {
      faults.silences.push_back(orsa::devsim::ParseSilence(text));
    } else if (kind == "refuse") {
      faults.refusals.push_back(orsa::devsim::ParseRefusal(text));
    } else if (kind == "result") {
      faults.results.push_back(orsa::devsim::ParseResult(text));
    } else if (kind == "version-after-write") {
      const auto [component, value] = orsa::devsim::ParseComponentValue(text);
      faults.versionAfterWrite[orsa::devsim::Index(component)] = static_cast<uint16_t>(value);
    } else if (kind == "installed") {
      const auto [component, value] = orsa::devsim::ParseComponentValue(text);
      config.versions[orsa::devsim::Index(component)] = static_cast<uint16_t>(value);
    } else if (kind == "never-return") {
      faults.neverReturnAfterReboot = std::stoi(text);
    } else {
      return 1;
    }
  } catch (const std::exception&) {
    return 1;
  }
  if (device) device->SetFaults(faults);
  return 0;
}

// Clears every fault from now on, as a device back to its normal behaviour.
EMSCRIPTEN_KEEPALIVE void orsa_device_clear_faults() {
  config.faults = {};
  if (device) device->SetFaults({});
}

EMSCRIPTEN_KEEPALIVE void orsa_device_power_on() {
  if (!device) {
    ports = std::make_shared<PagePorts>();
    device = orsa::devsim::DeviceModel::Create(scheduler, ports, config);
  }
  device->PowerOn();
}

EMSCRIPTEN_KEEPALIVE void orsa_device_receive(const uint8_t* bytes, uint32_t length) {
  if (ports) ports->Receive(std::vector<uint8_t>(bytes, bytes + length));
}

EMSCRIPTEN_KEEPALIVE void orsa_device_run(int task) {
  scheduler.Run(task);
}

EMSCRIPTEN_KEEPALIVE int orsa_device_version(int component) {
  return device ? device->InstalledVersion(ComponentOf(component)) : -1;
}

EMSCRIPTEN_KEEPALIVE int orsa_device_mode(int component) {
  return device ? device->Mode(ComponentOf(component)) : -1;
}

EMSCRIPTEN_KEEPALIVE int orsa_device_reboots() {
  return device ? device->Reboots() : -1;
}
}

int main() {
  return 0;
}

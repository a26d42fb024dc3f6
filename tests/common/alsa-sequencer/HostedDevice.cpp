#include "tests/common/alsa-sequencer/HostedDevice.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "devsim/DeviceModel.h"
#include "devsim/tool/Options.h"
#include "platform/RealTimeDispatcher.h"
#include "tests/common/alsa-sequencer/UsbDevicePorts.h"

namespace orsa::testing::fakealsa {
namespace {

// The device lives as long as the process: MIDI threads of the program may still reach its
// ports while the process ends, so nothing of it is ever destroyed.
struct Hosted {
  platform::RealTimeDispatcher dispatcher;
  std::shared_ptr<UsbDevicePorts> ports =
      std::make_shared<UsbDevicePorts>(UsbDevicePorts::Replug::kSameNumber);
  std::shared_ptr<devsim::DeviceModel> device;
};

// The device's options, or none with the reason on standard error.
bool ParseOptions(const std::string& text, devsim::ToolOptions& options) {
  CLI::App app{"The device the fake ALSA sequencer hosts", kHostedDeviceVariable};
  devsim::AddOptions(app, options);
  try {
    app.parse(text);
    devsim::Apply(options);
  } catch (const CLI::Error& error) {
    std::fprintf(stderr, "fake ALSA sequencer: %s=\"%s\": %s; no device plugged in\n",
                 kHostedDeviceVariable, text.c_str(), error.what());
    return false;
  }
  return true;
}

void Start() {
  const char* text = std::getenv(kHostedDeviceVariable);
  if (text == nullptr || *text == '\0') return;
  devsim::ToolOptions options;
  if (!ParseOptions(text, options)) return;
  auto* hosted = new Hosted;
  hosted->device = devsim::DeviceModel::Create(hosted->dispatcher, hosted->ports, options.config);
  hosted->device->GetTranscript().SetKeeping(false);
  hosted->device->PowerOn();
}

}  // namespace

void StartHostedDeviceOnce() {
  static std::once_flag once;
  std::call_once(once, Start);
}

}  // namespace orsa::testing::fakealsa

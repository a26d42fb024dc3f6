#include "devsim/tool/SystemPorts.h"

#include <sys/stat.h>

#include "devsim/tool/JackPorts.h"
#include "devsim/tool/RtMidiPorts.h"

namespace orsa::devsim {
namespace {

constexpr char kSequencerDevice[] = "/dev/snd/seq";

bool UseJack(const std::string& api) {
  if (api != "auto") return api == "jack";
  struct stat info;
  return stat(kSequencerDevice, &info) != 0;
}

}  // namespace

SystemPorts OpenPorts(const ToolOptions& options) {
  if (UseJack(options.api)) {
    auto jack = std::make_shared<JackPorts>(options.clientName);
    return {jack, [jack] { return jack->LastError(); }};
  }
  // The sequencer's ports cannot tell whether the host is connected: they always say so.
  auto alsa = std::make_shared<RtMidiPorts>(RtMidi::LINUX_ALSA, options.clientName);
  return {alsa, [alsa] { return alsa->LastError(); }};
}

}  // namespace orsa::devsim

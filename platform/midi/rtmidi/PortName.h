#pragma once
// The names under which RtMidi's ports are listed to the port manager: the input and the output
// of one device must report equal names, so the per-direction decorations RtMidi adds are cut.

#include <string>

namespace orsa::platform::midi {

enum class PortNaming {
  kAlsa,  // "client name:port name client:port" -> "port name"
  kJack,  // "client:port" -> "port"
};

std::wstring DevicePortName(PortNaming naming, const std::string& rtMidiName);

// RtMidi reports names in UTF-8; malformed sequences become U+FFFD.
std::wstring WideFromUtf8(const std::string& text);

}  // namespace orsa::platform::midi

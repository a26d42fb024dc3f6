#pragma once
// An in-process MIDI bus. Endpoints (the device simulator, tests) publish named ports that appear
// to the host's driver as input and output ports, and can withdraw them at any time; the host side
// is an IMidiDriver like any other backend.
//
// All delivery runs through a scheduler: with the virtual clock everything happens on the thread
// that waits on that clock (deterministic, exact timing); with a RealTimeDispatcher on the
// dispatcher's thread, which then plays the platform's MIDI callback thread.
//
// Host input follows the receive-buffer rules of the driver interface: a System Exclusive message
// fills the queued headers one after another, each returned when full or at the message's end; the
// rest of a message that finds no queued header is lost. Timing clock and other short messages
// arrive as packed short messages.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Scheduler.h"
#include "platform/midi/MidiDriver.h"

namespace orsa::platform::midi {

class VirtualBus {
 public:
  using PortId = uint64_t;
  // Receives one message that the host sent to an endpoint's port, on the scheduler's thread.
  using Receiver = std::function<void(const std::vector<uint8_t>& message)>;

  explicit VirtualBus(IScheduler& scheduler);
  ~VirtualBus();
  VirtualBus(const VirtualBus&) = delete;
  VirtualBus& operator=(const VirtualBus&) = delete;

  // A port that the host sees as an input; the endpoint sends into it with Emit. An endpoint that
  // gives a `unit` key has its ports identified as "<unit>:<name>" of that unit, so that two units
  // of one name can be told apart; without one a port's identity is its name.
  PortId AddHostInput(std::wstring name, std::wstring unit = {});
  // A port that the host sees as an output; what the host sends reaches `receiver`.
  PortId AddHostOutput(std::wstring name, Receiver receiver, std::wstring unit = {});
  // The port disappears from the host's lists; handles the host still holds go dead (input
  // delivers nothing more, sends fail with kNoDriver).
  void RemovePort(PortId port);

  // Sends one message (System Exclusive or short) to the host through input `port`, `delay`
  // milliseconds from now.
  void Emit(PortId port, std::vector<uint8_t> message, Millis delay = 0);
  // Whether the host has input `port` open and started, so that what is emitted arrives.
  bool HostListening(PortId port) const;

  // The host's view of the bus. The driver keeps the bus alive.
  std::shared_ptr<IMidiDriver> CreateDriver();

  IScheduler& Scheduler();
  // Messages (or their rests) lost because no receive header was queued.
  uint64_t LostMessages() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace orsa::platform::midi

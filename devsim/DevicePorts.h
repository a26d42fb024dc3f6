#pragma once
// Where the device meets a transport: it shows its port pair under their names, takes it away
// when it reboots, and sends to the host. Messages from the host go to the receiver given when
// the ports were published.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orsa::devsim {

struct PortNames {
  std::string hostInput{};   // the port the host reads: the device's output
  std::string hostOutput{};  // the port the host writes; empty: not published
};

class IDevicePorts {
 public:
  // Safe to call on any thread.
  using Receiver = std::function<void(std::vector<uint8_t> message)>;

  virtual ~IDevicePorts() = default;
  virtual void Publish(const PortNames& names, Receiver receiver) = 0;
  // Both ports vanish; nothing more is received.
  virtual void Withdraw() = 0;
  virtual void Send(const std::vector<uint8_t>& message) = 0;

  // Whether a message is best answered on the thread that delivers it, before the receiver
  // returns: what is sent meanwhile then leaves at once (on JACK, in the sending client's next
  // cycle). Such a receiver never publishes or withdraws from within a delivery.
  virtual bool AnswerWithinDelivery() const { return false; }

  // Whether the host is connected to the port it reads, so that what is sent is heard. A
  // transport that cannot tell says yes.
  virtual bool HostListening() const { return true; }
};

}  // namespace orsa::devsim

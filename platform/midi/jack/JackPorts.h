#pragma once
// The driver's open ports on its JACK client. An input reads its port's events each cycle and
// hands whole messages to the receive headers; an output's sender thread puts messages into a
// lock-free ring buffer that the cycle writes out.

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/midi/MidiDriver.h"
#include "platform/midi/common/QueuedSender.h"
#include "platform/midi/common/WholeMessageInput.h"
#include "platform/midi/jack/JackClient.h"

namespace orsa::platform::midi {

struct JackInPort final : MidiInPort, JackEndpoint {
 public:
  JackInPort(std::shared_ptr<JackClient> client, jack_port_t* port, MidiInProc callback,
             void* instance);
  // Detaches from the cycle and unregisters the port; not on the process thread.
  ~JackInPort() override;

  WholeMessageInput& Messages() { return messages_; }
  void Process(jack_nframes_t frames) override;

 private:
  // A System Exclusive message may come in several events; its pieces are joined here.
  void Take(const uint8_t* bytes, size_t length);

  const std::shared_ptr<JackClient> client_;
  jack_port_t* const port_;
  WholeMessageInput messages_;
  std::vector<uint8_t> sysex_;
  bool inSysex_ = false;
};

struct JackOutPort final : MidiOutPort, JackEndpoint {
 public:
  JackOutPort(std::shared_ptr<JackClient> client, jack_port_t* port, MidiOutProc callback,
              void* instance);
  // Ends the sender, detaches from the cycle and unregisters the port; not on the sender thread
  // nor on the process thread.
  ~JackOutPort() override;

  QueuedSender& Sender() { return *sender_; }
  void Process(jack_nframes_t frames) override;

 private:
  void Transmit(const uint8_t* bytes, size_t length);

  const std::shared_ptr<JackClient> client_;
  jack_port_t* const port_;
  jack_ringbuffer_t* const ring_;
  std::atomic<bool> closing_{false};
  std::unique_ptr<QueuedSender> sender_;
};

}  // namespace orsa::platform::midi

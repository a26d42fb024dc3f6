#pragma once
// The driver's open ports on its JACK client. An input's cycle copies its port's events into a
// lock-free ring buffer, and a thread of the port's own takes them from there: it joins System
// Exclusive pieces and hands whole messages to the receive headers, so that whatever the input's
// callback does (route, record, take locks) happens there and never holds back the server. An
// output's sender thread puts messages into a lock-free ring buffer that the cycle writes out.

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/MidiDriver.h"
#include "platform/midi/common/QueuedSender.h"
#include "platform/midi/common/Wakeup.h"
#include "platform/midi/common/WholeMessageInput.h"
#include "platform/midi/jack/JackClient.h"

namespace orsa::platform::midi {

struct JackInPort final : MidiInPort, JackEndpoint {
 public:
  JackInPort(std::shared_ptr<JackClient> client, jack_port_t* port, MidiInProc callback,
             void* instance);
  // Detaches from the cycle, ends the delivery thread and unregisters the port; not on the
  // delivery thread (see WholeMessageInput::OnCallbackThread) nor on the process thread.
  ~JackInPort() override;

  WholeMessageInput& Messages() { return messages_; }
  // False when the client could serve no more ports: nothing arrives then.
  bool Attached() const { return attached_; }
  void Process(jack_nframes_t frames) override;

 private:
  void DeliveryLoop();
  // A System Exclusive message may come in several events; its pieces are joined here.
  void Take(const uint8_t* bytes, size_t length);

  const std::shared_ptr<JackClient> client_;
  jack_port_t* const port_;
  WholeMessageInput messages_;
  // Each event as a 32-bit length and its bytes; the cycle writes, the delivery thread reads.
  jack_ringbuffer_t* const ring_;
  Wakeup wake_;  // of the delivery thread
  std::atomic<bool> stopping_{false};
  std::vector<uint8_t> event_;  // delivery thread only, as the following
  std::vector<uint8_t> sysex_;
  bool inSysex_ = false;
  std::thread delivery_;
  bool attached_ = false;
};

// A message counts as sent (kMomDone) only once it cannot be lost or read twice: the cycle that
// wrote it into the port's buffer has ended, and the port's next cycle has cleared that buffer.
// Until then the port stays (a close waits for it): a port unregistered with a message still in
// its ring loses it, and one taken out of the cycle right after writing leaves the message in its
// buffer, which the connected input reads again every cycle until the unregistration takes
// effect. Nothing is taken from the ring before the port is connected as the cycle sees it: a
// connection made just before is not yet in the cycle's graph.
struct JackOutPort final : MidiOutPort, JackEndpoint {
 public:
  // `peer`: the full name of the port it is connected to.
  JackOutPort(std::shared_ptr<JackClient> client, jack_port_t* port, std::string peer,
              MidiOutProc callback, void* instance);
  // Ends the sender, lets the cycles send what was handed over (within the sender's limit),
  // detaches from the cycle and unregisters the port; not on the sender thread nor on the process
  // thread.
  ~JackOutPort() override;

  QueuedSender& Sender() { return *sender_; }
  // False when the client could serve no more ports: nothing is sent then.
  bool Attached() const { return attached_; }
  void Process(jack_nframes_t frames) override;

 private:
  // On the sender thread; returns the message's ticket.
  uint64_t Transmit(const uint8_t* bytes, size_t length);
  bool Left(uint64_t ticket) const;

  const std::shared_ptr<JackClient> client_;
  jack_port_t* const port_;
  const std::string peer_;
  jack_ringbuffer_t* const ring_;
  std::atomic<bool> closing_{false};
  uint64_t written_ = 0;  // messages put into the ring; sender thread only
  // Messages the cycle has taken from the ring (written out, or dropped for a port that lost its
  // connection), and of those the ones whose buffer a later cycle has cleared.
  std::atomic<uint64_t> taken_{0};
  std::atomic<uint64_t> cleared_{0};
  bool connectedOnce_ = false;  // process thread only
  std::unique_ptr<QueuedSender> sender_;
  bool attached_ = false;
};

}  // namespace orsa::platform::midi

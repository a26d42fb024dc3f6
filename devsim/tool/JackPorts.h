#pragma once
// The device's ports on JACK, on the JACK library itself. A JACK port is named "client:port" and
// the ports of one client need distinct names, so the device's two ports of one name live on two
// clients, as they did as RtMidi virtual ports: the first, named as asked, carries the port the
// host reads; the second (JACK names it "<client>-01") the port the host writes. Both clients
// stay for the program's life; publishing registers the ports and withdrawing unregisters them,
// so that they vanish from every list and come back as a rebooting device's do.
//
// The clients are active only while the ports are published: the JACK library's cycle walks a
// client's ports unguarded, and a port registered or unregistered meanwhile crashed it now and
// then (seen in the suite, in the library's process thread).
//
// The clients' cycles only move bytes between JACK's buffers and lock-free ring buffers: what the
// host sends is taken in by a thread of these ports, which joins System Exclusive pieces and hands
// whole messages to the receiver (the device, which answers there), so that nothing the device does
// (its locks, a transcript printed to a stalled pipe) holds back the server. An answer leaves in
// the sending client's next cycle. What the device sends is read by the host once: withdrawing
// waits until it has left, and nothing is written out before the host's connection is in the
// cycle's graph (for a few cycles; then nobody listens and it is dropped).

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devsim/DevicePorts.h"
#include "devsim/tool/CycleSlot.h"
#include "platform/midi/common/Wakeup.h"

namespace orsa::devsim {

class JackPorts final : public IDevicePorts {
 public:
  // Opens the clients at once; a failure shows in LastError and publishing then does nothing.
  explicit JackPorts(const std::string& clientName);
  // Closes the clients before anything their cycles use is freed.
  ~JackPorts() override;
  JackPorts(const JackPorts&) = delete;
  JackPorts& operator=(const JackPorts&) = delete;

  // Publish and Withdraw wait for the cycle in progress, so never on a process thread; Publish
  // returns once other programs' listings show the ports.
  void Publish(const PortNames& names, Receiver receiver) override;
  void Withdraw() override;
  void Send(const std::vector<uint8_t>& message) override;
  bool AnswerWithinDelivery() const override { return true; }
  // Whether a port of the host is connected to the port it reads.
  bool HostListening() const override;

  // The last failure, empty if none.
  std::string LastError() const;

 private:
  static int OnReceivingCycle(jack_nframes_t frames, void* self);
  static int OnSendingCycle(jack_nframes_t frames, void* self);
  void DeliveryLoop();
  // Joins a System Exclusive message that comes in pieces and hands on whole messages; under
  // receiverMutex_.
  void TakeIn(const jack_midi_data_t* bytes, size_t length);
  void WriteOut(void* buffer, jack_nframes_t frames, bool connected);
  // Waits, within a limit, until a port of ours shows in the server's listings.
  bool Listed(jack_port_t* port) const;
  // Waits, within a limit, until what was sent has left the port the host reads: its cycle has
  // ended and the next one has cleared the port's buffer.
  void WaitUntilSent();

  void Open(const std::string& clientName);
  // Starts both clients' cycles; Deactivate stops them and waits for the cycles in progress.
  bool Activate();
  void Deactivate();
  void WithdrawLocked();
  void Fail(const std::string& text);

  jack_client_t* sending_ = nullptr;    // carries the port the host reads
  jack_client_t* receiving_ = nullptr;  // carries the port the host writes
  bool active_ = false;                 // under control_
  CycleSlot<jack_port_t> hostInput_;    // served by the sending cycle
  CycleSlot<jack_port_t> hostOutput_;   // served by the receiving cycle

  // What the host sent, each event a 32-bit length and its bytes: written by the receiving cycle,
  // read under receiverMutex_ (by the delivery thread, or by withdrawing once no cycle writes).
  jack_ringbuffer_t* inbox_ = nullptr;
  platform::midi::Wakeup wake_;  // of the delivery thread
  std::atomic<bool> stopping_{false};
  std::mutex receiverMutex_;
  Receiver receiver_;           // while published
  std::vector<uint8_t> event_;  // under receiverMutex_, as partial_
  std::vector<uint8_t> partial_;
  std::thread delivery_;

  // Messages for the sending cycle, each a 32-bit length, the frame time it was sent at and its
  // bytes. One reader, the cycle (or Withdraw once no cycle serves the port); writers take turns
  // under sendMutex_.
  jack_ringbuffer_t* outbox_ = nullptr;
  std::mutex sendMutex_;
  bool sendingOpen_ = false;  // whether the port the host reads is published
  uint64_t sent_ = 0;         // messages put into the outbox; under sendMutex_
  // Messages the sending cycle has taken from the outbox, and of those the ones whose buffer a
  // later cycle has cleared.
  std::atomic<uint64_t> taken_{0};
  std::atomic<uint64_t> cleared_{0};

  mutable std::mutex control_;       // Publish, Withdraw and HostListening, one at a time
  jack_port_t* listened_ = nullptr;  // the port the host reads while published; under control_
  mutable std::mutex errorMutex_;
  std::string lastError_;
};

}  // namespace orsa::devsim

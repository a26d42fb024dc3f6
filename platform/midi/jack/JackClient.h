#pragma once
// A JACK client serving a driver's ports of one direction. Its process callback moves MIDI between
// the registered ports and their endpoints' lock-free queues, and nothing else: it takes no lock,
// allocates nothing and calls nobody's code but the endpoints' Process, so that no other thread can
// hold back the server's cycle. Everything else (listing, registering, connecting) is called on the
// caller's thread. The client is active only while an endpoint is attached, so that
// ports are registered and unregistered while no cycle of it runs: the JACK library's cycle walks
// the client's ports unguarded, and a port (un)registered meanwhile crashed it now and then (seen
// in the suite, in the library's process thread). Ports are found and connected by their full JACK
// names, which stay the same whatever other clients register or remove meanwhile.

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "platform/midi/common/AnswerWatch.h"
#include "platform/midi/common/PortListing.h"

namespace orsa::platform::midi {

// What the process callback serves: a port of ours and what it reads or writes each cycle.
class JackEndpoint {
 public:
  virtual ~JackEndpoint() = default;
  // On JACK's process thread: no lock, no allocation, no I/O, never a wait.
  virtual void Process(jack_nframes_t frames) = 0;
};

class JackClient {
 public:
  // Turns off the library's own printing of failures, which the driver reports as results.
  static void SilenceLibrary();

  // Null when no server answers; never starts one. Every call into the server is watched by
  // `watch`, when there is one.
  static std::shared_ptr<JackClient> Open(const std::string& name,
                                          std::shared_ptr<AnswerWatch> watch = nullptr);
  ~JackClient();
  JackClient(const JackClient&) = delete;
  JackClient& operator=(const JackClient&) = delete;

  // "name:" of this client, which begins the full name of each of its ports.
  const std::string& Prefix() const { return prefix_; }

  // False once the server has shut the client down or it was closed for exit.
  bool Alive() const { return alive_.load(std::memory_order_acquire); }

  // Other clients' MIDI ports with all of `flags` (JackPortIsOutput: ports to read from), in the
  // server's order, each by its full name ("client:port", by which it is connected) and shown
  // under its short name. Never the ports of this client nor of `sibling`.
  std::vector<ListedPort<std::string>> List(unsigned long flags, const JackClient& sibling);

  // Registers a port of ours with a name not yet taken in this client ("in", "in-2", ...).
  jack_port_t* Register(const std::string& baseName, unsigned long flags);
  void Unregister(jack_port_t* port);
  // Waits until a connection of a port of ours is in the server's graph, which the cycles and
  // the other side see a few cycles after Connect; false if it never shows (within a limit).
  bool WaitConnected(jack_port_t* ours);
  // Whether a port of this full name is registered now.
  bool Has(const std::string& fullName);
  // Connects a port of ours with another client's port by its full name; false when that port
  // is gone (or the connection is refused).
  bool Connect(jack_port_t* ours, const std::string& theirs, bool oursIsSource);

  // The endpoint is served from the next cycle on; once Detach returns, no cycle touches it. The
  // first endpoint attached activates the client (ports can be connected only then), the last
  // one detached deactivates it: a client with nothing open runs no cycles. False when the
  // client serves as many endpoints as it can already.
  bool Attach(JackEndpoint* endpoint);
  void Detach(JackEndpoint* endpoint);
  // Cycles the process callback has run so far.
  uint64_t Cycles() const { return cycles_.load(); }

  // Deactivates and closes the client now; later calls do nothing. Waits for calls in progress
  // on other threads, and for the cycle in progress.
  void Close();

 private:
  JackClient(jack_client_t* client, std::shared_ptr<AnswerWatch> watch);
  AnswerWatch::Call Watched() { return AnswerWatch::Enter(watch_.get()); }
  static int OnProcess(jack_nframes_t frames, void* self);
  static void OnShutdown(void* self);

  // Held shared around every call into JACK made with the client, exclusively to close it.
  std::shared_mutex use_;
  jack_client_t* client_;
  const std::shared_ptr<AnswerWatch> watch_;
  const std::string prefix_;
  std::atomic<bool> alive_{true};

  // Waits until the cycle in progress, if any, has ended; not on the process thread.
  void AwaitCycleEnd() const;

  static constexpr size_t kMaxEndpoints = 64;
  // Attaching and detaching, one at a time with the activation they cause; the process callback
  // never takes it.
  std::mutex attach_;
  size_t attached_ = 0;
  // What the callback serves, read by it without a lock; sequentially consistent throughout, as
  // the callback's marks against Detach's clearing and check (AwaitCycleEnd).
  std::array<std::atomic<JackEndpoint*>, kMaxEndpoints> endpoints_{};
  std::atomic<bool> inCycle_{false};
  std::atomic<uint64_t> cycles_{0};
};

}  // namespace orsa::platform::midi

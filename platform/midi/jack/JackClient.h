#pragma once
// A JACK client serving a driver's ports of one direction. Its process callback moves MIDI between
// the registered ports and their endpoints; everything else (listing, registering, connecting) is
// called on the caller's thread. The client is active only while an endpoint is attached, so that
// ports are registered and unregistered while no cycle of it runs: the JACK library's cycle walks
// the client's ports unguarded, and a port (un)registered meanwhile crashed it now and then (seen
// in the suite, in the library's process thread). Ports are found and connected by their full JACK
// names, which stay the same whatever other clients register or remove meanwhile.

#include <jack/jack.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "platform/midi/common/PortListing.h"

namespace orsa::platform::midi {

// What the process callback serves: a port of ours and what it reads or writes each cycle.
class JackEndpoint {
 public:
  virtual ~JackEndpoint() = default;
  // On JACK's process thread, under the client's process lock.
  virtual void Process(jack_nframes_t frames) = 0;
};

class JackClient {
 public:
  // Turns off the library's own printing of failures, which the driver reports as results.
  static void SilenceLibrary();

  // Null when no server answers; never starts one.
  static std::shared_ptr<JackClient> Open(const std::string& name);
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
  // one detached deactivates it.
  void Attach(JackEndpoint* endpoint);
  void Detach(JackEndpoint* endpoint);
  // Whether the calling thread is running this client's process callback.
  static bool OnProcessThread();

  // Deactivates and closes the client now; later calls do nothing. Waits for calls in progress
  // on other threads, and for the cycle in progress.
  void Close();

 private:
  explicit JackClient(jack_client_t* client);
  static int OnProcess(jack_nframes_t frames, void* self);
  static void OnShutdown(void* self);

  // Held shared around every call into JACK made with the client, exclusively to close it.
  std::shared_mutex use_;
  jack_client_t* client_;
  const std::string prefix_;
  std::atomic<bool> alive_{true};

  // Serializes the endpoint list with the process callback; never held across a call into JACK.
  std::mutex process_;
  std::vector<JackEndpoint*> endpoints_;
};

}  // namespace orsa::platform::midi

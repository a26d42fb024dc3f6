#pragma once
// The driver's own view of the ALSA sequencer, beside the RtMidi objects that carry the data:
// it lists the other clients' ports with their addresses, finds the port RtMidi has just made for
// us, and subscribes the two by address. Addresses stay with their port whatever other clients
// come and go, so a port is opened exactly as it was listed; clients of this process (RtMidi's
// and this one) are never listed.

#include <alsa/asoundlib.h>

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/midi/common/PortListing.h"

namespace orsa::platform::midi {

struct AlsaAddress {
  int client = 0;
  int port = 0;
  auto operator<=>(const AlsaAddress&) const = default;
};

class AlsaSequencer {
 public:
  // Null when the sequencer cannot be opened, with the system's error (a negative errno) in
  // `error`.
  static std::unique_ptr<AlsaSequencer> Open(const std::string& clientName, int& error);
  ~AlsaSequencer();
  AlsaSequencer(const AlsaSequencer&) = delete;
  AlsaSequencer& operator=(const AlsaSequencer&) = delete;

  // Other processes' ports we can read from (`readable`) or write to, in the sequencer's order,
  // under the port's own name (both directions of a device report the same), with the full name
  // "client name:port name client:port" and the address "client:port" as the unit.
  std::vector<ListedPort<AlsaAddress>> List(bool readable);
  // The port of this process named `name`, writable by others when `input`, that is not in
  // `taken`: the one RtMidi has just made.
  std::optional<AlsaAddress> FindOwn(const std::string& name, bool input,
                                     const std::set<AlsaAddress>& taken);
  // Subscribes `destination` to what `sender` sends; false when either is gone.
  bool Connect(AlsaAddress sender, AlsaAddress destination);
  void Close();

 private:
  explicit AlsaSequencer(snd_seq_t* seq);
  // Calls `visit(client pid, client name, port info)` for every port of every client but the
  // system's.
  template <typename Visit>
  void ForEachPort(Visit visit);

  std::mutex mutex_;
  snd_seq_t* seq_;
};

}  // namespace orsa::platform::midi

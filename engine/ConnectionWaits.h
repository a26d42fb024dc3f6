#pragma once
// While one lives, the device protocol's waits end once the engine's cancel flag is set, by
// throwing protocol::WaitCancelled: the waits of a connection, which a closing window must not
// wait for. The waits of an update run never end that way.

#include "engine/UpdateEngine.h"

namespace orsa {

class ConnectionWaits {
 public:
  explicit ConnectionWaits(CUpdateEngine& engine) : protocol_(engine.protocol) {
    protocol_.CancelWaitsOn(&engine.cancelFlag);
  }
  ~ConnectionWaits() { protocol_.CancelWaitsOn(nullptr); }
  ConnectionWaits(const ConnectionWaits&) = delete;
  ConnectionWaits& operator=(const ConnectionWaits&) = delete;

 private:
  protocol::CDeviceProtocol& protocol_;
};

}  // namespace orsa

#pragma once
// The minimal requester: an RtMidi output and input on JACK, connected to the port pair of the
// given name. It sends one message and waits for the answer its input callback receives.

#include <RtMidi.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orsa::bench {

using Bytes = std::vector<uint8_t>;

class Requester {
 public:
  // Throws std::runtime_error when the pair is not listed or cannot be opened.
  Requester(const std::string& clientName, const std::string& portName);
  ~Requester();
  Requester(const Requester&) = delete;
  Requester& operator=(const Requester&) = delete;

  // Sends `request` and returns the first answer of `answerLength` bytes received after it;
  // nothing if none came within `timeout`. Messages of other lengths (heartbeats) are skipped.
  std::optional<Bytes> Ask(const Bytes& request, size_t answerLength,
                           std::chrono::milliseconds timeout);

 private:
  static void OnInput(double stamp, std::vector<unsigned char>* message, void* self);

  std::unique_ptr<RtMidiOut> out_;
  std::unique_ptr<RtMidiIn> in_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  size_t awaitedLength_ = 0;  // 0: nothing awaited
  std::optional<Bytes> answer_;
};

}  // namespace orsa::bench

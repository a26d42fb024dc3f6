// The JACK driver against a real JACK server (started by the CTest fixture). The device's side is
// a client pair with ports of equal short names, as a real device shows up.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/midi/jack/JackClient.h"
#include "platform/midi/jack/JackDriver.h"
#include "tests/e2e/jack/ListedNames.h"

namespace orsa::platform::midi {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kDeviceName = "ORSA70M/ORSA70MX";
constexpr const wchar_t* kListedName = L"ORSA70M/ORSA70MX";
constexpr uint32_t kReceiveBufferLength = 512;
// Generous: every wait normally ends within a few JACK cycles.
constexpr auto kTimeout = std::chrono::milliseconds(10'000);
constexpr auto kListingLimit = std::chrono::milliseconds(2'000);
constexpr auto kListingPoll = std::chrono::milliseconds(5);
// Many JACK cycles, at any rate the suite runs its servers with: a message read twice would have
// been read again by then.
constexpr auto kQuietTime = std::chrono::milliseconds(200);

Bytes SystemExclusive(size_t length) {
  Bytes message(length);
  for (size_t i = 0; i < length; ++i) message[i] = static_cast<uint8_t>((i * 7 + 3) & 0x7F);
  message.front() = 0xF0;
  message.back() = 0xF7;
  return message;
}

// Collects what one side received, for a waiting test thread.
template <typename Item>
class Inbox {
 public:
  void Put(Item item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
    arrived_.notify_all();
  }
  // The first item not taken yet, or nothing after the time-out.
  std::optional<Item> Take(std::chrono::milliseconds limit = kTimeout) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, limit, [&] { return !items_.empty(); })) return std::nullopt;
    Item item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Item> items_;
};

// The device: its output is the host's input and the other way round, in two JACK clients
// because port names are unique per client. Each client registers its port before it activates
// and keeps it until it closes: libjack walks an active client's port list on its notification
// thread (for every latency change in the graph) without a lock, so a port registered or removed
// on an active client can crash the process.
class Endpoint {
 public:
  explicit Endpoint(const char* name = kDeviceName) {
    out_ = jack_port_register(sending_, name, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    in_ = jack_port_register(receiving_, name, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    EXPECT_TRUE(out_ != nullptr && in_ != nullptr);
    EXPECT_EQ(jack_set_process_callback(sending_, &Endpoint::SendCycle, this), 0);
    EXPECT_EQ(jack_set_process_callback(receiving_, &Endpoint::ReceiveCycle, this), 0);
    EXPECT_EQ(jack_activate(sending_), 0);
    EXPECT_EQ(jack_activate(receiving_), 0);
  }
  ~Endpoint() {
    jack_client_close(receiving_);
    jack_client_close(sending_);
    jack_ringbuffer_free(toHost_);
    jack_ringbuffer_free(fromHost_);
  }
  Endpoint(const Endpoint&) = delete;
  Endpoint& operator=(const Endpoint&) = delete;

  // Goes out whole as one event, in the order sent.
  void Send(const Bytes& message) {
    const auto length = static_cast<uint32_t>(message.size());
    ASSERT_GE(jack_ringbuffer_write_space(toHost_), sizeof length + length);
    jack_ringbuffer_write(toHost_, reinterpret_cast<const char*>(&length), sizeof length);
    jack_ringbuffer_write(toHost_, reinterpret_cast<const char*>(message.data()), length);
  }
  // The next whole message: System Exclusive joined from the events it came in.
  std::optional<Bytes> Receive(std::chrono::milliseconds limit = kTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      TakeEvents();
      if (!received_.empty()) {
        Bytes message = std::move(received_.front());
        received_.pop_front();
        return message;
      }
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(kReceivePoll);
    }
  }

 private:
  static constexpr size_t kRingBytes = 1 << 16;
  static constexpr auto kReceivePoll = std::chrono::milliseconds(1);

  static jack_client_t* Open(const char* client) {
    jack_client_t* opened = jack_client_open(client, JackNoStartServer, nullptr);
    EXPECT_NE(opened, nullptr) << "cannot open the JACK client " << client;
    return opened;
  }

  static int SendCycle(jack_nframes_t frames, void* self) {
    auto& endpoint = *static_cast<Endpoint*>(self);
    void* buffer = jack_port_get_buffer(endpoint.out_, frames);
    jack_midi_clear_buffer(buffer);
    uint32_t length = 0;
    while (jack_ringbuffer_peek(endpoint.toHost_, reinterpret_cast<char*>(&length),
                                sizeof length) == sizeof length &&
           jack_ringbuffer_read_space(endpoint.toHost_) >= sizeof length + length) {
      jack_midi_data_t* event = jack_midi_event_reserve(buffer, 0, length);
      if (event == nullptr) break;  // the rest goes in the next cycle
      jack_ringbuffer_read_advance(endpoint.toHost_, sizeof length);
      jack_ringbuffer_read(endpoint.toHost_, reinterpret_cast<char*>(event), length);
    }
    return 0;
  }

  static int ReceiveCycle(jack_nframes_t frames, void* self) {
    auto& endpoint = *static_cast<Endpoint*>(self);
    void* buffer = jack_port_get_buffer(endpoint.in_, frames);
    const uint32_t count = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) != 0) continue;
      const auto length = static_cast<uint32_t>(event.size);
      if (jack_ringbuffer_write_space(endpoint.fromHost_) < sizeof length + length) return 0;
      jack_ringbuffer_write(endpoint.fromHost_, reinterpret_cast<const char*>(&length),
                            sizeof length);
      jack_ringbuffer_write(endpoint.fromHost_, reinterpret_cast<const char*>(event.buffer),
                            length);
    }
    return 0;
  }

  // Moves the events the cycles took in into whole messages.
  void TakeEvents() {
    uint32_t length = 0;
    while (jack_ringbuffer_read(fromHost_, reinterpret_cast<char*>(&length), sizeof length) ==
           sizeof length) {
      Bytes event(length);
      jack_ringbuffer_read(fromHost_, reinterpret_cast<char*>(event.data()), length);
      if (event.empty()) continue;
      const bool systemExclusive = event.front() == 0xF0 || !pending_.empty();
      if (!systemExclusive) {
        received_.push_back(std::move(event));
        continue;
      }
      pending_.insert(pending_.end(), event.begin(), event.end());
      if (pending_.back() == 0xF7) received_.push_back(std::exchange(pending_, {}));
    }
  }

  jack_ringbuffer_t* toHost_ = jack_ringbuffer_create(kRingBytes);
  jack_ringbuffer_t* fromHost_ = jack_ringbuffer_create(kRingBytes);
  Bytes pending_;
  std::deque<Bytes> received_;
  // After the rings: JACK runs the process callbacks from activation until the client closes.
  jack_client_t* sending_ = Open("orsa-test-device-out");
  jack_client_t* receiving_ = Open("orsa-test-device-in");
  jack_port_t* out_ = nullptr;
  jack_port_t* in_ = nullptr;
};

struct InputEvent {
  uint32_t message = 0;
  uintptr_t param1 = 0;
  MidiHeader* header = nullptr;
  Bytes bytes;  // the returned header's recorded bytes
  uint32_t flags = 0;
};

// The host's side of one input port, queueing its header again after each delivery as the port
// manager does.
class HostInput {
 public:
  HostInput(IMidiDriver& driver, uint32_t id) : driver_(driver) {
    EXPECT_EQ(driver_.OpenInput(&port_, id, &HostInput::OnInput, this), kNoError);
    header_.data = buffer_.data();
    header_.bufferLength = kReceiveBufferLength;
    EXPECT_EQ(driver_.PrepareInputHeader(port_, &header_), kNoError);
  }
  ~HostInput() {
    driver_.ResetInput(port_);
    driver_.UnprepareInputHeader(port_, &header_);
    driver_.CloseInput(port_);
  }

  MidiResult QueueHeader() { return driver_.AddInputBuffer(port_, &header_); }
  MidiResult Start() { return driver_.StartInput(port_); }
  MidiResult Reset() { return driver_.ResetInput(port_); }
  MidiResult Unprepare() { return driver_.UnprepareInputHeader(port_, &header_); }
  void RequeueAfterDelivery(bool requeue) { requeue_ = requeue; }
  std::optional<InputEvent> Next() { return events_.Take(); }
  MidiHeader* Header() { return &header_; }

 private:
  static void OnInput(MidiInHandle port, uint32_t message, void* instance, uintptr_t param1,
                      uintptr_t) {
    auto& self = *static_cast<HostInput*>(instance);
    InputEvent event{message, param1, nullptr, {}, 0};
    if (message == kMimLongData) {
      event.header = reinterpret_cast<MidiHeader*>(param1);
      event.bytes.assign(event.header->data, event.header->data + event.header->bytesRecorded);
      event.flags = event.header->flags;
    }
    self.events_.Put(event);
    if (message == kMimLongData && event.header->bytesRecorded > 0 && self.requeue_) {
      self.driver_.AddInputBuffer(port, event.header);
    }
  }

  IMidiDriver& driver_;
  MidiInHandle port_ = nullptr;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kReceiveBufferLength);
  MidiHeader header_;
  std::atomic<bool> requeue_{true};
  Inbox<InputEvent> events_;
};

class HostOutput {
 public:
  HostOutput(IMidiDriver& driver, uint32_t id) : driver_(driver) {
    EXPECT_EQ(driver_.OpenOutput(&port_, id, &HostOutput::OnOutput, this), kNoError);
  }
  ~HostOutput() { driver_.CloseOutput(port_); }

  MidiResult Send(MidiHeader& header) {
    const MidiResult prepared = driver_.PrepareOutputHeader(port_, &header);
    if (prepared != kNoError) return prepared;
    return driver_.SendLong(port_, &header);
  }
  MidiResult Reset() { return driver_.ResetOutput(port_); }
  std::optional<MidiHeader*> NextDone() { return done_.Take(); }

 private:
  static void OnOutput(MidiOutHandle, uint32_t message, void* instance, uintptr_t param1,
                       uintptr_t) {
    if (message == kMomDone) {
      static_cast<HostOutput*>(instance)->done_.Put(reinterpret_cast<MidiHeader*>(param1));
    }
  }

  IMidiDriver& driver_;
  MidiOutHandle port_ = nullptr;
  Inbox<MidiHeader*> done_;
};

using orsa::testing::ListNames;

// The position of a port that was just registered: it shows in the server's listings once a
// cycle has taken in the new graph, tens of milliseconds later with the cycles that users run.
std::optional<uint32_t> FindByName(IMidiDriver& driver, bool input,
                                   const std::wstring& wanted = kListedName) {
  const auto deadline = std::chrono::steady_clock::now() + kListingLimit;
  do {
    const std::vector<std::wstring> names = ListNames(driver, input);
    for (uint32_t id = 0; id < names.size(); ++id) {
      if (names[id] == wanted) return id;
    }
    std::this_thread::sleep_for(kListingPoll);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

// Another program on the server, which counts the cycles the server runs it.
class CycleCounter {
 public:
  CycleCounter() {
    client_ = jack_client_open("orsa-test-cycles", JackNoStartServer, nullptr);
    if (client_ == nullptr) return;
    jack_set_process_callback(client_, &CycleCounter::OnCycle, this);
    running_ = jack_activate(client_) == 0;
  }
  ~CycleCounter() {
    if (client_ != nullptr) jack_client_close(client_);
  }
  bool Running() const { return running_; }
  // Whether the server runs `cycles` more cycles within the time-out: a server held back by a
  // client that does not end its cycle runs one only every client time-out (seconds).
  bool Advances(uint64_t cycles) {
    const uint64_t target = cycles_.load() + cycles;
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (cycles_.load() < target) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(kListingPoll);
    }
    return true;
  }

 private:
  static int OnCycle(jack_nframes_t, void* self) {
    static_cast<CycleCounter*>(self)->cycles_.fetch_add(1);
    return 0;
  }

  jack_client_t* client_ = nullptr;
  bool running_ = false;
  std::atomic<uint64_t> cycles_{0};
};

// Another program on the server whose MIDI ports come and go.
class OtherProgram {
 public:
  OtherProgram() { client_ = jack_client_open("orsa-test-other", JackNoStartServer, nullptr); }
  ~OtherProgram() {
    if (client_ != nullptr) jack_client_close(client_);
  }
  bool Running() const { return client_ != nullptr; }
  // A port the updater could write to (an input of this program).
  jack_port_t* Add(const char* name) {
    return jack_port_register(client_, name, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  }
  void Remove(jack_port_t* port) { jack_port_unregister(client_, port); }

 private:
  jack_client_t* client_ = nullptr;
};

class JackDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inputId_ = FindByName(*driver_, true);
    outputId_ = FindByName(*driver_, false);
    ASSERT_TRUE(inputId_.has_value());
    ASSERT_TRUE(outputId_.has_value());
  }

  // Proves the connection carries traffic, so that later checks do not race its setup.
  void ExpectShortMessageArrives(HostInput& input) {
    endpoint_.Send({0x90, 0x40, 0x7F});
    const auto event = input.Next();
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->message, kMimData);
    EXPECT_EQ(event->param1, 0x7F4090u);
  }

  Endpoint endpoint_;
  std::shared_ptr<IMidiDriver> driver_ = CreateJackDriver();
  std::optional<uint32_t> inputId_;
  std::optional<uint32_t> outputId_;
};

TEST_F(JackDriverTest, ListsTheDeviceUnderItsShortNameInBothDirections) {
  std::wstring name;
  EXPECT_EQ(driver_->InputName(*inputId_, name), kNoError);
  EXPECT_EQ(name, kListedName);
  EXPECT_EQ(driver_->OutputName(*outputId_, name), kNoError);
  EXPECT_EQ(name, kListedName);

  name = L"stale";
  EXPECT_NE(driver_->InputName(driver_->InputCount(), name), kNoError);
  EXPECT_TRUE(name.empty());
  MidiInHandle port = nullptr;
  EXPECT_EQ(driver_->OpenInput(
                &port, driver_->InputCount(), [](auto...) {}, nullptr),
            kBadDeviceId);
  EXPECT_EQ(port, nullptr);
}

TEST_F(JackDriverTest, SystemExclusiveReachesTheDeviceAndReportsDone) {
  HostOutput output(*driver_, *outputId_);
  for (const size_t length : {11u, 532u}) {
    SCOPED_TRACE(length);
    Bytes message = SystemExclusive(length);
    MidiHeader header{message.data(), static_cast<uint32_t>(message.size()), 0, 0};
    ASSERT_EQ(output.Send(header), kNoError);
    const auto done = output.NextDone();
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(*done, &header);
    EXPECT_NE(header.flags & kHeaderDone, 0u);
    EXPECT_EQ(header.flags & kHeaderInQueue, 0u);
    EXPECT_EQ(endpoint_.Receive(), message);
  }
}

TEST_F(JackDriverTest, SystemExclusiveFromTheDeviceFillsTheQueuedHeaderPieceByPiece) {
  HostInput input(*driver_, *inputId_);
  ASSERT_EQ(input.QueueHeader(), kNoError);
  ASSERT_EQ(input.Start(), kNoError);
  ExpectShortMessageArrives(input);

  struct Case {
    size_t length;
    std::vector<size_t> pieces;
  };
  for (const Case& c : {Case{11, {11}}, Case{532, {512, 20}}}) {
    SCOPED_TRACE(c.length);
    const Bytes message = SystemExclusive(c.length);
    endpoint_.Send(message);
    Bytes joined;
    for (const size_t piece : c.pieces) {
      const auto event = input.Next();
      ASSERT_TRUE(event.has_value());
      EXPECT_EQ(event->message, kMimLongData);
      EXPECT_EQ(event->header, input.Header());
      EXPECT_EQ(event->bytes.size(), piece);
      EXPECT_NE(event->flags & kHeaderDone, 0u);
      EXPECT_EQ(event->flags & kHeaderInQueue, 0u);
      joined.insert(joined.end(), event->bytes.begin(), event->bytes.end());
    }
    EXPECT_EQ(joined, message);
  }
}

TEST_F(JackDriverTest, SystemExclusiveWithNoHeaderQueuedIsLost) {
  HostInput input(*driver_, *inputId_);
  input.RequeueAfterDelivery(false);
  ASSERT_EQ(input.Start(), kNoError);
  ExpectShortMessageArrives(input);

  endpoint_.Send(SystemExclusive(11));
  // Realtime bytes arrive as short messages; once they are in, the message before them is done.
  endpoint_.Send({0xF8});
  endpoint_.Send({0xFE});
  for (const uintptr_t status : {0xF8u, 0xFEu}) {
    const auto event = input.Next();
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->message, kMimData);
    EXPECT_EQ(event->param1, status);
  }

  // A 532-byte message into one 512-byte header that is not queued again: its rest is lost.
  ASSERT_EQ(input.QueueHeader(), kNoError);
  const Bytes message = SystemExclusive(532);
  endpoint_.Send(message);
  endpoint_.Send({0xF8});
  const auto first = input.Next();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->message, kMimLongData);
  EXPECT_EQ(first->bytes, Bytes(message.begin(), message.begin() + kReceiveBufferLength));
  const auto next = input.Next();
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->message, kMimData);
}

TEST_F(JackDriverTest, ResetInputReturnsTheQueuedHeaderEmpty) {
  HostInput input(*driver_, *inputId_);
  ASSERT_EQ(input.QueueHeader(), kNoError);
  ASSERT_EQ(input.Start(), kNoError);
  EXPECT_EQ(input.QueueHeader(), kStillPlaying);
  EXPECT_EQ(input.Unprepare(), kStillPlaying);

  ASSERT_EQ(input.Reset(), kNoError);
  const auto event = input.Next();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->message, kMimLongData);
  EXPECT_EQ(event->header, input.Header());
  EXPECT_TRUE(event->bytes.empty());
  EXPECT_NE(event->flags & kHeaderDone, 0u);
  EXPECT_EQ(input.Unprepare(), kNoError);
}

TEST_F(JackDriverTest, MessagesSentWithoutWaitingArriveCompleteAndInOrder) {
  HostOutput output(*driver_, *outputId_);
  constexpr size_t kMessages = 32;
  std::vector<Bytes> messages(kMessages, SystemExclusive(532));
  std::vector<MidiHeader> headers(kMessages);
  for (size_t i = 0; i < kMessages; ++i) {
    messages[i][1] = static_cast<uint8_t>(i);
    headers[i] = MidiHeader{messages[i].data(), static_cast<uint32_t>(messages[i].size()), 0, 0};
    ASSERT_EQ(output.Send(headers[i]), kNoError);
  }
  for (size_t i = 0; i < kMessages; ++i) {
    EXPECT_EQ(output.NextDone(), &headers[i]);
    EXPECT_EQ(endpoint_.Receive(), messages[i]);
  }
}

// Done means the device has the message: the port manager waits for done before it closes a
// port, and the device must then have it once, neither lost with the port nor read again from a
// buffer that no cycle clears any more.
TEST_F(JackDriverTest, DoneComesOnlyOnceTheDeviceHasTheMessage) {
  HostOutput output(*driver_, *outputId_);
  for (uint8_t round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    Bytes message = SystemExclusive(11);
    message[1] = round;
    MidiHeader header{message.data(), static_cast<uint32_t>(message.size()), 0, 0};
    ASSERT_EQ(output.Send(header), kNoError);
    ASSERT_EQ(output.NextDone(), &header);
    EXPECT_EQ(endpoint_.Receive(std::chrono::milliseconds(0)), message);
  }
  EXPECT_EQ(endpoint_.Receive(kQuietTime), std::nullopt);
}

// The updater sends a request right after opening its port (the connection is not yet in the
// server's cycle) and closes the port as soon as the last one is done (Main's restart request).
TEST_F(JackDriverTest, AMessageSentRightAfterOpeningAndClosedWhenDoneArrivesExactlyOnce) {
  constexpr uint8_t kRounds = 40;
  for (uint8_t round = 0; round < kRounds; ++round) {
    Bytes message = SystemExclusive(11);
    message[1] = round;
    MidiHeader header{message.data(), static_cast<uint32_t>(message.size()), 0, 0};
    HostOutput output(*driver_, *outputId_);
    ASSERT_EQ(output.Send(header), kNoError);
    ASSERT_EQ(output.NextDone(), &header);
  }
  for (uint8_t round = 0; round < kRounds; ++round) {
    const std::optional<Bytes> received = endpoint_.Receive();
    ASSERT_TRUE(received.has_value()) << "message " << int{round} << " was lost";
    ASSERT_EQ(received->at(1), round) << "a message was lost or came twice";
  }
  EXPECT_EQ(endpoint_.Receive(kQuietTime), std::nullopt) << "a message came twice";
}

TEST_F(JackDriverTest, ResetOutputLeavesEveryHeaderDoneAndNoneInQueue) {
  HostOutput output(*driver_, *outputId_);
  constexpr size_t kMessages = 64;
  std::vector<Bytes> messages(kMessages, SystemExclusive(532));
  std::vector<MidiHeader> headers(kMessages);
  for (size_t i = 0; i < kMessages; ++i) {
    headers[i] = MidiHeader{messages[i].data(), static_cast<uint32_t>(messages[i].size()), 0, 0};
    ASSERT_EQ(output.Send(headers[i]), kNoError);
  }
  ASSERT_EQ(output.Reset(), kNoError);
  for (const MidiHeader& header : headers) {
    EXPECT_NE(header.flags & kHeaderDone, 0u);
    EXPECT_EQ(header.flags & kHeaderInQueue, 0u);
  }
  // Headers may be released now; the port keeps working for new messages.
  Bytes message = SystemExclusive(11);
  MidiHeader header{message.data(), static_cast<uint32_t>(message.size()), 0, 0};
  ASSERT_EQ(output.Send(header), kNoError);
  std::optional<MidiHeader*> done;
  do {
    done = output.NextDone();
  } while (done && *done != &header);
  EXPECT_TRUE(done.has_value());
}

// Holds the input callback of a short message until released, to close the port meanwhile.
struct HeldCallback {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool released = false;
  bool returned = false;

  static void OnInput(MidiInHandle, uint32_t message, void* instance, uintptr_t, uintptr_t) {
    if (message != kMimData) return;
    auto& self = *static_cast<HeldCallback*>(instance);
    std::unique_lock lock(self.mutex);
    self.entered = true;
    self.changed.notify_all();
    self.changed.wait(lock, [&] { return self.released; });
    self.returned = true;
  }
  void Release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
};

// Opens the device's input with a held callback and holds it with a short message; null if the
// callback was not entered.
MidiInHandle OpenAndHold(IMidiDriver& driver, uint32_t id, Endpoint& device, HeldCallback& held) {
  MidiInHandle port = nullptr;
  if (driver.OpenInput(&port, id, &HeldCallback::OnInput, &held) != kNoError ||
      driver.StartInput(port) != kNoError) {
    return nullptr;
  }
  device.Send({0x90, 0x40, 0x7F});
  std::unique_lock lock(held.mutex);
  return held.changed.wait_for(lock, kTimeout, [&] { return held.entered; }) ? port : nullptr;
}

TEST_F(JackDriverTest, CloseInputWaitsForTheCallbackInProgress) {
  HeldCallback held;
  const MidiInHandle port = OpenAndHold(*driver_, *inputId_, endpoint_, held);
  ASSERT_NE(port, nullptr);

  auto closed = std::async(std::launch::async, [&] { return driver_->CloseInput(port); });
  EXPECT_EQ(closed.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  held.Release();
  EXPECT_EQ(closed.get(), kNoError);
  std::lock_guard lock(held.mutex);
  EXPECT_TRUE(held.returned);
}

// The input's callback (the router, the recorder behind it) may wait for a lock or a stalled
// writer; the server's cycles, and so every other program and the driver's own output, go on.
TEST_F(JackDriverTest, AnInputCallbackThatWaitsHoldsBackNeitherTheServerNorTheOutput) {
  CycleCounter other;
  ASSERT_TRUE(other.Running());
  HostOutput output(*driver_, *outputId_);
  HeldCallback held;
  const MidiInHandle port = OpenAndHold(*driver_, *inputId_, endpoint_, held);
  ASSERT_NE(port, nullptr);
  // More short messages meanwhile, which wait for the callback behind the first.
  for (int i = 0; i < 10; ++i) endpoint_.Send({0x90, 0x41, 0x7F});

  constexpr uint64_t kCycles = 100;
  EXPECT_TRUE(other.Advances(kCycles)) << "the server stopped serving while a callback waited";
  Bytes message = SystemExclusive(11);
  MidiHeader header{message.data(), static_cast<uint32_t>(message.size()), 0, 0};
  ASSERT_EQ(output.Send(header), kNoError);
  EXPECT_EQ(endpoint_.Receive(), message);
  EXPECT_EQ(output.NextDone(), &header);

  held.Release();
  EXPECT_EQ(driver_->CloseInput(port), kNoError);
}

// A client with no port open runs no cycles (no wake-ups while the updater only searches), and
// serves again from the next cycle once a port is opened on it.
TEST(JackClientTest, RunsCyclesOnlyWhileAPortIsAttached) {
  struct Counted final : JackEndpoint {
    std::atomic<uint64_t> cycles{0};
    void Process(jack_nframes_t) override { cycles.fetch_add(1); }
  };
  const auto served = [](const Counted& endpoint, uint64_t cycles) {
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (endpoint.cycles.load() < cycles) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(kListingPoll);
    }
    return true;
  };
  CycleCounter server;
  ASSERT_TRUE(server.Running());
  const std::shared_ptr<JackClient> client = JackClient::Open("orsa-test-idle");
  const std::shared_ptr<JackClient> sibling = JackClient::Open("orsa-test-idle-sibling");
  ASSERT_TRUE(client && sibling);

  constexpr uint64_t kCycles = 100;
  for (int listing = 0; listing < 3; ++listing) client->List(JackPortIsOutput, *sibling);
  ASSERT_TRUE(server.Advances(kCycles));
  EXPECT_EQ(client->Cycles(), 0u) << "a client that only lists ran cycles";

  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    Counted endpoint;
    ASSERT_TRUE(client->Attach(&endpoint));
    EXPECT_TRUE(served(endpoint, kCycles));
    client->Detach(&endpoint);
    const uint64_t cycles = client->Cycles();
    ASSERT_TRUE(server.Advances(kCycles));
    EXPECT_EQ(client->Cycles(), cycles) << "the client cycles with nothing attached";
    EXPECT_GE(endpoint.cycles.load(), kCycles);
  }
}

// Closes its own port from inside the port's callback.
struct SelfClosing {
  IMidiDriver* driver = nullptr;
  Inbox<MidiResult> results;

  static void OnInput(MidiInHandle port, uint32_t message, void* instance, uintptr_t, uintptr_t) {
    if (message != kMimData) return;
    auto& self = *static_cast<SelfClosing*>(instance);
    self.results.Put(self.driver->CloseInput(port));
  }
  static void OnOutput(MidiOutHandle port, uint32_t message, void* instance, uintptr_t, uintptr_t) {
    if (message != kMomDone) return;
    auto& self = *static_cast<SelfClosing*>(instance);
    self.results.Put(self.driver->CloseOutput(port));
  }
};

TEST_F(JackDriverTest, PortsCloseFromInsideTheirOwnCallbacks) {
  SelfClosing closing{driver_.get(), {}};
  MidiInHandle in = nullptr;
  ASSERT_EQ(driver_->OpenInput(&in, *inputId_, &SelfClosing::OnInput, &closing), kNoError);
  ASSERT_EQ(driver_->StartInput(in), kNoError);
  endpoint_.Send({0x90, 0x40, 0x7F});
  EXPECT_EQ(closing.results.Take(), kNoError);
  EXPECT_EQ(driver_->StartInput(in), kInvalidHandle);

  MidiOutHandle out = nullptr;
  ASSERT_EQ(driver_->OpenOutput(&out, *outputId_, &SelfClosing::OnOutput, &closing), kNoError);
  Bytes message = SystemExclusive(11);
  MidiHeader header{message.data(), static_cast<uint32_t>(message.size()), 0, 0};
  ASSERT_EQ(driver_->PrepareOutputHeader(out, &header), kNoError);
  ASSERT_EQ(driver_->SendLong(out, &header), kNoError);
  EXPECT_EQ(closing.results.Take(), kNoError);
  EXPECT_EQ(driver_->SendLong(out, &header), kInvalidHandle);

  // The ports closed on their own threads are released here; the device stays reachable.
  HostInput input(*driver_, *inputId_);
  ASSERT_EQ(input.Start(), kNoError);
  ExpectShortMessageArrives(input);
}

TEST_F(JackDriverTest, ItsOwnPortsAreNeverListed) {
  const std::vector<std::wstring> inputsBefore = ListNames(*driver_, true);
  const std::vector<std::wstring> outputsBefore = ListNames(*driver_, false);
  HostInput input(*driver_, *inputId_);
  HostOutput output(*driver_, *outputId_);
  EXPECT_EQ(ListNames(*driver_, true), inputsBefore);
  EXPECT_EQ(ListNames(*driver_, false), outputsBefore);
}

// Ports of other programs that are removed before the listing and added between the listing and
// the opening renumber the server's ports, and the driver's own port takes a freed slot; the port
// opened is still the one listed.
TEST_F(JackDriverTest, ThePortOpenedIsThePortListedWhateverCameOrWentBetween) {
  OtherProgram other;
  ASSERT_TRUE(other.Running());
  jack_port_t* below = other.Add("below");
  Endpoint second("ORSA70M/SECOND");
  other.Remove(below);

  const auto inputId = FindByName(*driver_, true, L"ORSA70M/SECOND");
  const auto outputId = FindByName(*driver_, false, L"ORSA70M/SECOND");
  ASSERT_TRUE(inputId.has_value());
  ASSERT_TRUE(outputId.has_value());
  HostInput input(*driver_, *inputId);
  other.Add("between");
  HostOutput output(*driver_, *outputId);

  Bytes message = SystemExclusive(11);
  MidiHeader header{message.data(), static_cast<uint32_t>(message.size()), 0, 0};
  ASSERT_EQ(output.Send(header), kNoError);
  EXPECT_EQ(second.Receive(), message);
  // The header is the port's until it is done, and it goes before the port does.
  EXPECT_EQ(output.NextDone(), &header);

  ASSERT_EQ(input.QueueHeader(), kNoError);
  ASSERT_EQ(input.Start(), kNoError);
  second.Send(SystemExclusive(532));
  const auto event = input.Next();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->message, kMimLongData);
  EXPECT_EQ(event->bytes.size(), kReceiveBufferLength);
}

TEST_F(JackDriverTest, APortGoneSinceTheListingIsRefused) {
  auto gone = std::make_unique<Endpoint>("ORSA70M/GONE");
  const auto inputId = FindByName(*driver_, true, L"ORSA70M/GONE");
  const auto outputId = FindByName(*driver_, false, L"ORSA70M/GONE");
  ASSERT_TRUE(inputId.has_value());
  ASSERT_TRUE(outputId.has_value());
  gone.reset();

  MidiInHandle in = nullptr;
  EXPECT_EQ(driver_->OpenInput(&in, *inputId, &HeldCallback::OnInput, nullptr), kNoDriver);
  EXPECT_EQ(in, nullptr);
  MidiOutHandle out = nullptr;
  EXPECT_EQ(driver_->OpenOutput(
                &out, *outputId, [](auto...) {}, nullptr),
            kNoDriver);
  EXPECT_EQ(out, nullptr);
  // Nothing of the refused opens is left listed or open: the device's pair still opens.
  HostInput input(*driver_, *inputId_);
  ASSERT_EQ(input.Start(), kNoError);
  ExpectShortMessageArrives(input);
}

}  // namespace
}  // namespace orsa::platform::midi

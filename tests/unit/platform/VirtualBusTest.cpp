/*
 * Drives the virtual MIDI bus through the driver interface that a host uses. Bytes emitted on an
 * input port fill the headers the host has queued and reach its callback; a long send takes the
 * host's header to the endpoint's function and is reported done. On a VirtualClock nothing moves
 * until the test sleeps or runs what is due, so each step can be checked exactly. The dispatcher
 * test works across threads and has to wait and lock. An input is opened, given a prepared header
 * and started, and later reset before the header is unprepared and the port closed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/Event.h"
#include "platform/RealTimeDispatcher.h"
#include "platform/VirtualClock.h"
#include "platform/midi/virtual/VirtualBus.h"

namespace orsa::platform::midi {
namespace {

// What a host sees of one open input: whole pieces and short messages, in arrival order.
struct HostInput {
  // Guards the lists, since the callback may run on a dispatcher's thread while the test reads
  // them.
  std::mutex mutex;
  std::vector<std::vector<uint8_t>> pieces;
  std::vector<uint32_t> shorts;
  MidiHeader header;
  // The header points into this storage, so it must not be resized while the header is in use.
  std::vector<uint8_t> buffer;
  IMidiDriver* driver = nullptr;
  MidiInHandle handle = nullptr;
  // When false, the single header is used once and not queued again, so the next message finds
  // none.
  bool requeue = true;
  ManualResetEvent received;

  // The meaning of p1 depends on the message: a short message packed into an integer, or the
  // address of a header. The instance pointer leads back to the object given to OpenInput.
  static void Callback(MidiInHandle, uint32_t message, void* instance, uintptr_t p1, uintptr_t) {
    auto* self = static_cast<HostInput*>(instance);
    std::lock_guard lock(self->mutex);
    if (message == kMimData) self->shorts.push_back(static_cast<uint32_t>(p1));
    if (message == kMimLongData) {
      auto* h = reinterpret_cast<MidiHeader*>(p1);
      // A reset hands back a queued header with nothing recorded. Queuing it again here would keep
      // it with the driver, and Close could then not unprepare it.
      if (h->bytesRecorded == 0) return;
      // Copied before the header is queued again, because the next piece overwrites the same
      // buffer.
      self->pieces.emplace_back(h->data, h->data + h->bytesRecorded);
      if (self->requeue) self->driver->AddInputBuffer(self->handle, h);
    }
    self->received.Set();
  }

  // The driver keeps working with this object's address, header and buffer, so the object has to
  // stay where it is until Close.
  void Open(IMidiDriver& d, uint32_t id, uint32_t bufferSize) {
    driver = &d;
    buffer.resize(bufferSize);
    header.data = buffer.data();
    header.bufferLength = bufferSize;
    ASSERT_EQ(d.OpenInput(&handle, id, &Callback, this), kNoError);
    ASSERT_EQ(d.PrepareInputHeader(handle, &header), kNoError);
    ASSERT_EQ(d.AddInputBuffer(handle, &header), kNoError);
    ASSERT_EQ(d.StartInput(handle), kNoError);
  }

  void Close() {
    // The reset comes first because a header still in the queue makes both unpreparing and closing
    // answer kStillPlaying.
    EXPECT_EQ(driver->ResetInput(handle), kNoError);
    EXPECT_EQ(driver->UnprepareInputHeader(handle, &header), kNoError);
    EXPECT_EQ(driver->CloseInput(handle), kNoError);
  }
};

struct HostOutput {
  std::mutex mutex;
  std::vector<MidiHeader*> done;
  ManualResetEvent completed;
  static void Callback(MidiOutHandle, uint32_t message, void* instance, uintptr_t p1, uintptr_t) {
    auto* self = static_cast<HostOutput*>(instance);
    if (message != kMomDone) return;
    std::lock_guard lock(self->mutex);
    // Keeps the address and not a copy, so that a test can tell that the very header it sent has
    // come back.
    self->done.push_back(reinterpret_cast<MidiHeader*>(p1));
    self->completed.Set();
  }
};

// The length must be at least 1, as the first and last bytes are written without a check. SysEx(4,
// 0x11) gives F0 11 11 F7.
std::vector<uint8_t> SysEx(size_t length, uint8_t fill) {
  std::vector<uint8_t> m(length, fill);
  m.front() = 0xF0;
  m.back() = 0xF7;
  return m;
}

std::vector<std::wstring> Names(IMidiDriver& d, bool inputs) {
  std::vector<std::wstring> names;
  uint32_t count = inputs ? d.InputCount() : d.OutputCount();
  for (uint32_t i = 0; i < count; ++i) {
    std::wstring name;
    EXPECT_EQ(inputs ? d.InputName(i, name) : d.OutputName(i, name), kNoError);
    names.push_back(name);
  }
  return names;
}

TEST(VirtualBus, PortsAppearInPublicationOrderAndDisappear) {
  VirtualClock clock;
  VirtualBus bus(clock);
  auto driver = bus.CreateDriver();
  EXPECT_EQ(driver->InputCount(), 0u);

  auto a = bus.AddHostInput(L"A");
  auto b = bus.AddHostInput(L"B");
  bus.AddHostOutput(L"B", nullptr);
  EXPECT_EQ(Names(*driver, true), (std::vector<std::wstring>{L"A", L"B"}));
  EXPECT_EQ(Names(*driver, false), (std::vector<std::wstring>{L"B"}));

  // The numbers close up after a removal: B moves from 1 to 0, which leaves 1 out of range below.
  bus.RemovePort(a);
  EXPECT_EQ(Names(*driver, true), (std::vector<std::wstring>{L"B"}));
  // Filled beforehand to show that a failed lookup clears the name.
  std::wstring name = L"stale";
  EXPECT_EQ(driver->InputName(1, name), kBadDeviceId);
  EXPECT_TRUE(name.empty());
  bus.RemovePort(b);
  EXPECT_EQ(driver->InputCount(), 0u);
}

TEST(VirtualBus, SysExFillsQueuedHeadersPieceByPieceOnTheVirtualClock) {
  VirtualClock clock;
  VirtualBus bus(clock);
  auto driver = bus.CreateDriver();
  auto port = bus.AddHostInput(L"dev");
  HostInput host;
  host.Open(*driver, 0, 512);

  // One header of 512 bytes carries all 1100, because the callback queues it again after each
  // piece: 512 + 512 + 76.
  bus.Emit(port, SysEx(1100, 0x11), 5);
  // F8 is a message of one byte, and the other three form one message packed with the lowest byte
  // first: 0x90 + (0x40 << 8) + (0x7F << 16) = 0x7F4090.
  bus.Emit(port, {0xF8, 0x90, 0x40, 0x7F}, 5);
  clock.Sleep(4);
  EXPECT_TRUE(host.pieces.empty()) << "nothing arrives before its moment";
  // 4 + 1 reaches the delay of 5, and both emissions arrive in this step.
  clock.Sleep(1);

  ASSERT_EQ(host.pieces.size(), 3u);
  EXPECT_EQ(host.pieces[0].size(), 512u);
  EXPECT_EQ(host.pieces[1].size(), 512u);
  EXPECT_EQ(host.pieces[2].size(), 76u);
  EXPECT_EQ(host.pieces[0].front(), 0xF0);
  EXPECT_EQ(host.pieces[2].back(), 0xF7);
  EXPECT_EQ(host.shorts, (std::vector<uint32_t>{0xF8, 0x7F4090}));
  host.Close();
}

TEST(VirtualBus, MessageFindingNoQueuedHeaderIsLost) {
  VirtualClock clock;
  VirtualBus bus(clock);
  auto driver = bus.CreateDriver();
  auto port = bus.AddHostInput(L"dev");
  HostInput host;
  host.requeue = false;
  host.Open(*driver, 0, 512);

  // The first message takes the only header and the second finds the queue empty. The fill bytes
  // 01 and 02 tell which of them arrived.
  bus.Emit(port, SysEx(11, 0x01));
  bus.Emit(port, SysEx(11, 0x02));
  clock.Sleep(1);
  ASSERT_EQ(host.pieces.size(), 1u);
  EXPECT_EQ(host.pieces[0][1], 0x01);
  EXPECT_EQ(bus.LostMessages(), 1u);
  host.Close();
}

TEST(VirtualBus, ResetReturnsQueuedHeaderEmptyAndNothingArrivesAfterIt) {
  VirtualClock clock;
  VirtualBus bus(clock);
  auto driver = bus.CreateDriver();
  auto port = bus.AddHostInput(L"dev");
  HostInput host;
  host.Open(*driver, 0, 512);
  // The header is still queued, so both calls are refused. The reset returns it marked as done,
  // after which the same two calls succeed.
  EXPECT_EQ(driver->UnprepareInputHeader(host.handle, &host.header), kStillPlaying);
  EXPECT_EQ(driver->CloseInput(host.handle), kStillPlaying);
  EXPECT_EQ(driver->ResetInput(host.handle), kNoError);
  EXPECT_TRUE(host.header.flags & kHeaderDone);
  // The port still exists and the input is still open; after the reset the message must not reach
  // the host all the same.
  bus.Emit(port, SysEx(11, 0x01));
  clock.Sleep(1);
  EXPECT_TRUE(host.pieces.empty());
  EXPECT_EQ(driver->UnprepareInputHeader(host.handle, &host.header), kNoError);
  EXPECT_EQ(driver->CloseInput(host.handle), kNoError);
}

TEST(VirtualBus, HostSendReachesTheEndpointAndCompletes) {
  VirtualClock clock;
  VirtualBus bus(clock);
  auto driver = bus.CreateDriver();
  std::vector<std::vector<uint8_t>> received;
  auto port =
      bus.AddHostOutput(L"dev", [&](const std::vector<uint8_t>& m) { received.push_back(m); });

  HostOutput host;
  MidiOutHandle out = nullptr;
  ASSERT_EQ(driver->OpenOutput(&out, 0, &HostOutput::Callback, &host), kNoError);
  auto bytes = SysEx(532, 0x22);
  MidiHeader header{bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0};
  ASSERT_EQ(driver->PrepareOutputHeader(out, &header), kNoError);
  ASSERT_EQ(driver->SendLong(out, &header), kNoError);
  EXPECT_TRUE(received.empty()) << "sending does not wait for the message to go out";
  // Until the clock runs, the header and its bytes belong to the pending send and must not be
  // released or changed.
  EXPECT_EQ(driver->UnprepareOutputHeader(out, &header), kStillPlaying);

  // Carries out the queued send: the endpoint receives the 532 bytes and the host's callback gets
  // its header back.
  clock.RunDue();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], bytes);
  EXPECT_EQ(host.done, (std::vector<MidiHeader*>{&header}));
  EXPECT_EQ(driver->UnprepareOutputHeader(out, &header), kNoError);

  // The handle outlives its port. Preparing still works, sending is refused with kNoDriver, and
  // the refused header does not stand in the way of closing.
  bus.RemovePort(port);
  ASSERT_EQ(driver->PrepareOutputHeader(out, &header), kNoError);
  EXPECT_EQ(driver->SendLong(out, &header), kNoDriver);
  EXPECT_EQ(driver->CloseOutput(out), kNoError);
}

TEST(VirtualBus, ResetOutputAbortsQueuedMessagesWithoutCompletion) {
  VirtualClock clock;
  VirtualBus bus(clock);
  auto driver = bus.CreateDriver();
  int received = 0;
  bus.AddHostOutput(L"dev", [&](const std::vector<uint8_t>&) { ++received; });
  HostOutput host;
  MidiOutHandle out = nullptr;
  ASSERT_EQ(driver->OpenOutput(&out, 0, &HostOutput::Callback, &host), kNoError);
  auto bytes = SysEx(11, 0x01);
  MidiHeader header{bytes.data(), 11, 0, 0};
  driver->PrepareOutputHeader(out, &header);
  driver->SendLong(out, &header);
  // The clock has not run since the send, so the message is still waiting. The reset drops it, and
  // running the clock afterwards brings neither a delivery nor a callback.
  EXPECT_EQ(driver->ResetOutput(out), kNoError);
  clock.RunDue();
  EXPECT_EQ(received, 0);
  EXPECT_TRUE(host.done.empty());
  EXPECT_EQ(driver->CloseOutput(out), kNoError);
}

TEST(VirtualBus, MessagesCrossBothWaysOnTheDispatcherThread) {
  // Takes the place of the virtual clock and runs the bus's work on its own thread. It is declared
  // before the bus so that it is destroyed after it.
  RealTimeDispatcher dispatcher;
  VirtualBus bus(dispatcher);
  auto driver = bus.CreateDriver();
  VirtualBus::PortId input = bus.AddHostInput(L"dev");
  // The endpoint echoes what it receives back to the host, as a device answers a request.
  bus.AddHostOutput(L"dev", [&](const std::vector<uint8_t>& m) { bus.Emit(input, m); });

  HostInput in;
  in.Open(*driver, 0, 512);
  HostOutput outHost;
  MidiOutHandle out = nullptr;
  ASSERT_EQ(driver->OpenOutput(&out, 0, &HostOutput::Callback, &outHost), kNoError);
  auto bytes = SysEx(11, 0x33);
  MidiHeader header{bytes.data(), 11, 0, 0};
  driver->PrepareOutputHeader(out, &header);
  ASSERT_EQ(driver->SendLong(out, &header), kNoError);

  ASSERT_TRUE(in.received.WaitFor(10000));
  // The echo and the end of the send are reported through separate callbacks, so one does not
  // stand for the other. The header may be unprepared only after its own completion.
  ASSERT_TRUE(outHost.completed.WaitFor(10000));
  {
    // The lock is given up before Close, whose reset can lead to the callback, and the callback
    // takes this same mutex.
    std::lock_guard lock(in.mutex);
    ASSERT_EQ(in.pieces.size(), 1u);
    EXPECT_EQ(in.pieces[0], bytes);
  }
  in.Close();
  EXPECT_EQ(driver->UnprepareOutputHeader(out, &header), kNoError);
  EXPECT_EQ(driver->CloseOutput(out), kNoError);
}

}  // namespace
}  // namespace orsa::platform::midi

namespace orsa::platform::midi {
namespace {

TEST(VirtualBus, PortsOpenedWithoutCallbacksWorkQuietly) {
  VirtualClock clock;
  VirtualBus bus(clock);
  auto driver = bus.CreateDriver();
  int received = 0;
  auto input = bus.AddHostInput(L"dev");
  bus.AddHostOutput(L"dev", [&](const std::vector<uint8_t>&) { ++received; });
  MidiInHandle in = nullptr;
  MidiOutHandle out = nullptr;
  // With no callback to report anything, the test reads the result from the header itself and from
  // the endpoint's counter.
  ASSERT_EQ(driver->OpenInput(&in, 0, nullptr, nullptr), kNoError);
  ASSERT_EQ(driver->OpenOutput(&out, 0, nullptr, nullptr), kNoError);
  std::vector<uint8_t> buffer(512);
  MidiHeader inHeader{buffer.data(), 512, 0, 0};
  driver->PrepareInputHeader(in, &inHeader);
  driver->AddInputBuffer(in, &inHeader);
  driver->StartInput(in);
  std::vector<uint8_t> bytes{0xF0, 0x01, 0xF7};
  MidiHeader outHeader{bytes.data(), 3, 0, 0};
  driver->PrepareOutputHeader(out, &outHeader);
  ASSERT_EQ(driver->SendLong(out, &outHeader), kNoError);
  bus.Emit(input, bytes);
  // One run carries both directions: the queued send and the emission.
  clock.RunDue();
  EXPECT_EQ(received, 1);
  EXPECT_EQ(inHeader.bytesRecorded, 3u);
  driver->ResetInput(in);
  driver->UnprepareInputHeader(in, &inHeader);
  // A header left in the queue would make this answer kStillPlaying, so success also vouches for
  // the reset above.
  EXPECT_EQ(driver->CloseInput(in), kNoError);
  EXPECT_EQ(driver->CloseOutput(out), kNoError);
}

}  // namespace
}  // namespace orsa::platform::midi

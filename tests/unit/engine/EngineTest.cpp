/*
 * Checks the process-wide engine without any device on the bus: its state right after creation,
 * its replacement after destruction, the refusal to send a block too early, and which
 * notifications hold up their caller. The fixture fetches the engine before each test and destroys
 * it afterwards, so no test sees the marks or flags of another.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/ErrorCodes.h"
#include "engine/NotifyWindow.h"
#include "engine/WindowMessages.h"
#include "platform/GenericException.h"
#include "protocol/BulkDump.h"
#include "tests/unit/engine/EngineFixture.h"

namespace orsa {
namespace {

using EngineTest = orsa::testing::EngineFixture;

TEST_F(EngineTest, StartsWithNoModelNoReplyAndTheFixedDescriptors) {
  const protocol::CDeviceProtocol& p = engine->protocol;
  EXPECT_EQ(p.modelCharacter.load(), -1);
  EXPECT_EQ(p.componentCount.load(), 0);
  EXPECT_EQ(p.replyCommand.load(), 0xFF);
  // The OR is zero only if all three values are, so one check covers them.
  EXPECT_EQ(p.replyAddress.load() | p.replyValueHigh.load() | p.replyValueLow.load(), 0);
  for (const auto& nibble : p.checksumNibbles) EXPECT_EQ(nibble.load(), 0);
  EXPECT_EQ(p.bulkTag, protocol::TagValue("KVZ2"));
  EXPECT_EQ(p.refusalRecord, (std::array<uint8_t, 4>{}));
  EXPECT_EQ(engine->updateMarks, (std::array<uint8_t, 3>{}));
  EXPECT_EQ(engine->currentDescriptor, nullptr);
  EXPECT_FALSE(engine->cancelFlag.load());
  EXPECT_FALSE(engine->notificationEvent.IsSet());
  EXPECT_TRUE(engine->newFirmwareList.empty());
  EXPECT_TRUE(engine->installedFirmwareList.empty());

  struct Row {
    int model;
    int kind;
    int32_t size;
    int32_t blocks;
    const char* tag;
  };
  // The model index is the model character minus '1'. Index 0 has no row for kind 2, and its
  // descriptor is checked below to have no blocks.
  const Row rows[] = {{0, 0, 0x110000, 2486, "MSTR"},
                      {0, 1, 0x20000, 292, "DSPF"},
                      {1, 0, 0x110000, 2486, "MSTR"},
                      {1, 1, 0x20000, 292, "DSPF"},
                      {1, 2, 0x110000, 2486, "SLAV"}};
  for (const Row& r : rows) {
    const ComponentDescriptor& d = engine->descriptorTable[r.model][r.kind];
    EXPECT_EQ(d.imageSize, r.size);
    EXPECT_EQ(d.blockCount, r.blocks);
    // The tag holds its first letter in the lowest byte; the fifth element stays zero and ends the
    // string.
    char tag[5] = {};
    for (int i = 0; i < 4; ++i) tag[i] = static_cast<char>(d.tag >> (8 * i));
    EXPECT_STREQ(tag, r.tag);
  }
  EXPECT_EQ(engine->descriptorTable[0][2].blockCount, 0);
}

TEST_F(EngineTest, DestroyingTheEngineLetsTheNextUseMakeANewOne) {
  engine->protocol.modelCharacter = 0x32;
  DestroyUpdateEngine();
  DestroyUpdateEngine();  // nothing left to destroy
  // The old pointer dangles after the destruction, so it has to be fetched again.
  engine = &GetUpdateEngine();
  EXPECT_EQ(engine->protocol.modelCharacter.load(), -1);
}

TEST_F(EngineTest, BlocksGoOutOnlyWithACurrentDescriptor) {
  try {
    engine->SendFirmwareBlock();
    ADD_FAILURE() << "a block without a descriptor was sent";
  } catch (const CGenericException& e) {
    EXPECT_EQ(e.Code(), error::kFirmwareInfo);
  }
}

TEST_F(EngineTest, NotifyWindowWaitsOnlyForErrorAndInformation) {
  EXPECT_FALSE(NotifyWindow(kNotifyPhase, 1, nullptr));
  for (uint32_t kind = 0; kind <= 7; ++kind) EXPECT_FALSE(NotifyWindow(kind, 1, nullptr));
  EXPECT_TRUE(window.Empty());

  // These kinds return on the calling thread, with nobody setting the event.
  for (uint32_t kind = kNotifyPhase; kind <= kNotifyRemainingTime; ++kind) {
    EXPECT_TRUE(NotifyWindow(kind, 42, &window));
    const platform::PostedMessage m = window.Take();
    EXPECT_EQ(m.message, UM_NOTIFY);
    EXPECT_EQ(m.wparam, kind);
    EXPECT_EQ(m.lparam, 42);
  }

  for (uint32_t kind : {uint32_t{kNotifyError}, uint32_t{kNotifyInformation}}) {
    bool returned = false;
    // This call returns only once the event is set, so it needs its own thread. Joining before
    // reading the result makes the plain bool safe to share.
    std::thread worker([&] { returned = NotifyWindow(kind, 1005, &window); });
    const platform::PostedMessage m = window.Take();
    EXPECT_EQ(m.wparam, kind);
    EXPECT_EQ(m.lparam, 1005);
    engine->notificationEvent.Set();  // the user closed the box
    worker.join();
    EXPECT_TRUE(returned);
    // The event must be clear again, or the next box would not be waited for.
    EXPECT_FALSE(engine->notificationEvent.IsSet());
  }
}

}  // namespace
}  // namespace orsa

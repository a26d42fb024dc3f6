// One engine, one port name, devices of both models in turn: every connection learns the model of
// the device it finds, and every update run reboots that device and checks that it came back as
// the same model.

#include <gtest/gtest.h>

#include <string>

#include "engine/ErrorCodes.h"
#include "engine/FirmwareImageTable.h"
#include "platform/GenericException.h"
#include "protocol/ComponentKind.h"
#include "tests/unit/engine/SimulatedDeviceFixture.h"

namespace orsa {
namespace {

using devsim::Component;
using DeviceSwapTest = orsa::testing::SimulatedDeviceFixture;

// The simulated devices announce themselves only when asked, so a model character kept from the
// device before would be taken for theirs. The last device's Sub is up to date: the Sub mark set
// for the first device, which the model '1' device between them does not have, is not its.
TEST_F(DeviceSwapTest, EachDeviceIsAskedForItsOwnModelAndComponents) {
  const struct {
    char model;
    bool subUpToDate;
  } devices[] = {{'2', false}, {'1', false}, {'2', true}};
  uint16_t subImageVersion = 0;
  for (const auto& d : devices) {
    SCOPED_TRACE(std::string("model ") + d.model);
    devsim::DeviceConfig config;
    config.model = d.model;
    if (d.subUpToDate) config.versions[kComponentSub] = subImageVersion;
    PowerOn(config);
    const int components = devsim::ComponentCountOfModel(d.model);

    ASSERT_TRUE(Connect()) << ::testing::PrintToString(Errors());
    EXPECT_EQ(engine->protocol.modelCharacter.load(), d.model);
    EXPECT_EQ(engine->installedFirmwareList.size(), static_cast<size_t>(components));
    EXPECT_EQ(FirmwareImageTable().ModelCharacter(), d.model);

    ASSERT_TRUE(Run()) << ::testing::PrintToString(Errors());
    for (int k = 0; k < components; ++k) {
      SCOPED_TRACE(k);
      const auto component = static_cast<Component>(k);
      const bool written = k != kComponentSub || !d.subUpToDate;
      EXPECT_EQ(Device().Counters(component).erases, written ? 1 : 0);
      EXPECT_EQ(Device().InstalledVersion(component), FirmwareImageTable().FindImage(k)->version);
      EXPECT_EQ(Device().Mode(component), 0);
    }
    if (d.model == '2') subImageVersion = FirmwareImageTable().FindImage(kComponentSub)->version;
  }
}

struct ComebackCase {
  const char* name;
  platform::Millis heartbeatPeriod;  // 0: the device announces itself only when asked
};

class ModelAfterRebootTest : public orsa::testing::SimulatedDeviceFixture,
                             public ::testing::WithParamInterface<ComebackCase> {};

// The model compared is the one the run started with, whether or not the device has announced
// itself by the time the check asks it.
TEST_P(ModelAfterRebootTest, AnotherModelComingBackEndsTheRunWith1016) {
  for (const char model : {'2', '1'}) {
    SCOPED_TRACE(std::string("model ") + model);
    devsim::DeviceConfig config;
    config.model = model;
    config.heartbeatPeriod = GetParam().heartbeatPeriod;
    // Announcements of the device that came back arrive while Main's mode is asked.
    config.profile.replyDelay = 5;
    config.faults.modelAfterRestart = model == '2' ? '1' : '2';
    PowerOn(config);
    ASSERT_TRUE(Connect()) << ::testing::PrintToString(Errors());

    EXPECT_FALSE(Run());
    EXPECT_EQ(Errors(), std::vector<int32_t>{error::kModelUnmatched});
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelAfterRebootTest,
                         ::testing::Values(ComebackCase{"OnlyWhenAsked", 0},
                                           ComebackCase{"AnnouncesItselfEveryMillisecond", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orsa

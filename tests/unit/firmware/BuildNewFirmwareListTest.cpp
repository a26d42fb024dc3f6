/*
 * Checks how the engine lists the versions and checksums of the images that belong to the
 * connected model, and that the program's own images have the sizes its descriptors give.
 * BuildNewFirmwareList loads the process-wide image table for the protocol's model and fills the
 * engine's list from it. The engine here is a local object but the table is shared, so the fixture
 * destroys the table before and after each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/ErrorCodes.h"
#include "engine/FirmwareImageTable.h"
#include "engine/UpdateEngine.h"
#include "platform/GenericException.h"
#include "tests/common/firmware/TestImages.h"

namespace orsa {

// Stands outside the unnamed namespace, as does PrintTo, because std::vector and GoogleTest find
// them by argument-dependent lookup in the namespace of ComponentVersion.
bool operator==(const ComponentVersion& a, const ComponentVersion& b) {
  return a.kind == b.kind && a.version == b.version && a.checksum == b.checksum;
}

void PrintTo(const ComponentVersion& record, std::ostream* out) {
  *out << "{" << record.kind << ", " << record.version << ", " << record.checksum << "}";
}

namespace {

using testing::TestImages;

class BuildNewFirmwareListTest : public ::testing::Test {
 protected:
  // Model '1' uses 148 for DSP and 149 for Main; model '2' uses 150 for DSP, 151 for Main and 152
  // for Sub. The versions all differ, so an image taken from the wrong resource shows up.
  BuildNewFirmwareListTest() {
    resources.images[148] = TestImages::DspImage("098", 0);
    resources.images[149] = TestImages::WordImage(109, 0);
    resources.images[150] = TestImages::DspImage("100", 0);
    resources.images[151] = TestImages::WordImage(110, 0);
    resources.images[152] = TestImages::WordImage(111, 0);
    DestroyFirmwareImageTable();
  }
  ~BuildNewFirmwareListTest() override { DestroyFirmwareImageTable(); }

  // Stands in for a connection by setting what one would have learned from the device.
  void Connected(int32_t model, int32_t count) {
    engine.protocol.componentCount.store(count);
    engine.protocol.modelCharacter.store(model);
  }

  // Sums the resource as stored. Swapping byte pairs on loading does not change a byte sum, so the
  // result also holds for the swapped Main and Sub.
  uint16_t Checksum(uint16_t id) {
    const std::vector<uint8_t>& bytes = resources.images[id];
    return CFirmwareImageTable::ComputeImageChecksum(bytes.data(),
                                                     static_cast<int32_t>(bytes.size()));
  }

  TestImages resources;
  CUpdateEngine engine;
};

TEST_F(BuildNewFirmwareListTest, ListsTheModelsComponentsHighestKindFirst) {
  Connected('2', 3);
  engine.BuildNewFirmwareList();
  EXPECT_EQ(engine.newFirmwareList,
            (std::vector<ComponentVersion>{{kComponentSub, 111, Checksum(152)},
                                           {kComponentDsp, 100, Checksum(150)},
                                           {kComponentMain, 110, Checksum(151)}}));
}

TEST_F(BuildNewFirmwareListTest, AfterReconnectingToTheOtherModelHoldsOnlyThatModel) {
  Connected('2', 3);
  engine.BuildNewFirmwareList();
  Connected('1', 2);
  // The second build must replace both the list and the table's entries, or the Sub of model '2'
  // would remain.
  engine.BuildNewFirmwareList();
  EXPECT_EQ(engine.newFirmwareList,
            (std::vector<ComponentVersion>{{kComponentDsp, 98, Checksum(148)},
                                           {kComponentMain, 109, Checksum(149)}}));
  EXPECT_EQ(FirmwareImageTable().ModelCharacter(), '1');
  EXPECT_EQ(FirmwareImageTable().Images().size(), 2u);
}

TEST_F(BuildNewFirmwareListTest, AFailedLoadRaisesFirmwareLoadError) {
  // This is the DSP image of model '2', so the load fails after Main has already been read.
  resources.images.erase(150);
  Connected('2', 3);
  try {
    engine.BuildNewFirmwareList();
    FAIL() << "no exception";
  } catch (const CGenericException& e) {
    EXPECT_EQ(e.Code(), error::kFirmwareLoad);
    EXPECT_EQ(e.Detail(), 0);
  }
}

// No TestImages exists here, so the images come from the program's own resources. The model
// character minus '1' picks the descriptor row.
TEST(ShippedImageSizes, MatchTheComponentDescriptors) {
  CUpdateEngine engine;
  for (int32_t model : {'1', '2'}) {
    CFirmwareImageTable table;
    ASSERT_TRUE(table.LoadImages(model));
    for (const FirmwareImage& image : table.Images()) {
      SCOPED_TRACE(image.kind);
      EXPECT_EQ(image.size, engine.descriptorTable[model - '1'][image.kind].imageSize);
    }
  }
}

}  // namespace
}  // namespace orsa

// The images this build links in: by default the generated placeholders, whose bytes are pinned
// here so that a change of their generator shows.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "engine/FirmwareImageTable.h"
#include "platform/Resources.h"
#include "resources/FirmwareImages.h"

namespace orsa {
namespace {

// The values expected for one image id. The model is a character code such as '1', in the form
// LoadImages takes it, and the kind is what FindImage looks up.
struct ShippedImage {
  uint16_t id;
  int32_t model;
  int32_t kind;
  int32_t size;
  uint16_t version;
  uint16_t checksum;
  std::array<uint8_t, 8> firstBytes;  // as stored
};

// Ids run without a gap from 148 to 152, two images for model '1' and three for '2'. The second
// test relies on this range when it asks for the ids on either side.
constexpr std::array<ShippedImage, 5> kShippedImages{{
    {148,
     '1',
     kComponentDsp,
     131072,
     100,
     0xBD2D,
     {0xF4, 0x21, 0x53, 0x3C, 0xEB, 0x77, 0xD4, 0x02}},
    {149,
     '1',
     kComponentMain,
     1114112,
     110,
     0x27E4,
     {0xC1, 0xE6, 0xB1, 0x56, 0xCC, 0xEE, 0xBB, 0x91}},
    {150,
     '2',
     kComponentDsp,
     131072,
     100,
     0x06FC,
     {0xFF, 0x6D, 0x3F, 0x8F, 0x74, 0x1B, 0x4F, 0x83}},
    {151,
     '2',
     kComponentMain,
     1114112,
     110,
     0x2444,
     {0x3C, 0xDA, 0x74, 0x4E, 0x7A, 0xF7, 0xA1, 0x94}},
    {152,
     '2',
     kComponentSub,
     1114112,
     110,
     0xE3E3,
     {0x25, 0x24, 0x43, 0xC1, 0x5B, 0x40, 0xA7, 0xC9}},
}};

TEST(ShippedImages, LoadWithTheirSizesVersionsAndChecksums) {
#ifndef ORSA_PLACEHOLDER_FIRMWARE
  // GTEST_SKIP returns from the test, so without the macro the loop below is compiled but not run.
  GTEST_SKIP() << "the build embeds real firmware";
#endif
  for (int32_t model : {'1', '2'}) {
    CFirmwareImageTable table;
    ASSERT_TRUE(table.LoadImages(model));
    for (const ShippedImage& shipped : kShippedImages) {
      if (shipped.model != model) continue;
      SCOPED_TRACE(shipped.id);
      const FirmwareImage* image = table.FindImage(shipped.kind);
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->size, shipped.size);
      EXPECT_EQ(image->version, shipped.version);
      EXPECT_EQ(image->checksum, shipped.checksum);
      // Looks past the table at the resource itself. The size has to be asserted before the
      // comparison, because std::equal reads eight bytes of the stored data without knowing where
      // it ends.
      const std::span<const uint8_t> stored = platform::FindBinaryResource(shipped.id);
      ASSERT_EQ(stored.size(), static_cast<size_t>(shipped.size));
      EXPECT_TRUE(std::equal(shipped.firstBytes.begin(), shipped.firstBytes.end(), stored.begin()));
    }
  }
}

TEST(ShippedImages, AreReadInPlaceAndOnlyForTheirIds) {
  for (const ShippedImage& shipped : kShippedImages) {
    SCOPED_TRACE(shipped.id);
    const std::span<const uint8_t> image = resources::FirmwareImage(shipped.id);
    // Two lookups of one id must give the same address, which a fresh copy for each call would
    // not.
    EXPECT_EQ(resources::FirmwareImage(shipped.id).data(), image.data());
    EXPECT_EQ(image.size(), static_cast<size_t>(shipped.size));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.data()) % 16, 0u);
  }
  // The nearest ids outside the range give an empty span rather than an error.
  EXPECT_TRUE(resources::FirmwareImage(147).empty());
  EXPECT_TRUE(resources::FirmwareImage(153).empty());
}

}  // namespace
}  // namespace orsa

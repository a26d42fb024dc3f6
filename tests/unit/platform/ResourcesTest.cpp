/*
 * Checks the string table by number and the replacement of binary resources by a test source. A
 * number just outside the table gives empty text instead of an error.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Resources.h"
#include "resources/StringTable.h"

namespace orsa::platform {
namespace {

TEST(StringTable, HoldsEveryTextFrom143To188AndTheTitle) {
  for (uint32_t id = 143; id <= 188; ++id) EXPECT_FALSE(LoadString(id).empty()) << id;
  EXPECT_EQ(LoadString(resources::kApplicationTitle), L"ORSA Kestrel Updater");
  // 143 to 188 is 46 numbers, and the title makes 47.
  EXPECT_EQ(resources::Strings().size(), 47u);
}

TEST(StringTable, KeepsTheTextsAsWritten) {
  EXPECT_EQ(LoadString(168), L"Unexpected Infomation.");
  EXPECT_EQ(LoadString(172), L"Main :  ");
  EXPECT_EQ(LoadString(173), L"DSP  :  ");
  EXPECT_EQ(LoadString(175), L"  ->  ");
  EXPECT_EQ(LoadString(159), L"Connect to ORSA70M/ORSA70MX.");
}

TEST(StringTable, UnknownNumberGivesEmptyText) {
  EXPECT_EQ(LoadString(142), L"");
  EXPECT_EQ(LoadString(189), L"");
}

class OneImage : public IBinaryResources {
 public:
  // The span points into bytes_, so it is valid only while this object lives.
  std::span<const uint8_t> Find(uint16_t id) override {
    return id == 7 ? std::span<const uint8_t>(bytes_) : std::span<const uint8_t>();
  }

 private:
  std::vector<uint8_t> bytes_{1, 2, 3};
};

TEST(BinaryResources, ATestSourceReplacesTheLinkedOnesWhileInstalled) {
  // Declared outside the inner scope so that it outlives its installation.
  OneImage source;
  {
    ScopedBinaryResources installed(source);
    EXPECT_EQ(FindBinaryResource(7).size(), 3u);
    EXPECT_TRUE(FindBinaryResource(148).empty());
  }
  EXPECT_TRUE(FindBinaryResource(7).empty());
}

}  // namespace
}  // namespace orsa::platform

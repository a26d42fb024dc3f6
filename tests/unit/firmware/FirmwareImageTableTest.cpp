/*
 * Checks the image table from its helpers upwards: swapping byte pairs, the checksum, reading a
 * version, and then loading all images of a model. Loading goes through Main, DSP and Sub in that
 * order, swaps the word images Main and Sub, leaves DSP as stored, and records version, size and
 * checksum for each. The load tests use a table of their own and replace the resources by id
 * through TestImages; the last test covers the process-wide table.
 */
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/FirmwareImageTable.h"
#include "tests/common/firmware/TestImages.h"

namespace orsa {
namespace {

using testing::TestImages;

// A plain reference for the checksum: the sum is taken in 32 bits and then cut to its low 16.
uint16_t ByteSum(const std::vector<uint8_t>& bytes) {
  return static_cast<uint16_t>(std::accumulate(bytes.begin(), bytes.end(), uint32_t{0}));
}

// Works on its own copy and leaves the last byte of an odd length in place, whereas SwapBytePairs
// refuses such a length.
std::vector<uint8_t> Swapped(std::vector<uint8_t> bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

TEST(SwapBytePairs, ExchangesEveryPairOrRefusesAnOddLength) {
  struct Case {
    std::vector<uint8_t> bytes;
    int32_t length;
    bool swapped;
    std::vector<uint8_t> after;
  };
  // An odd or negative length is refused with the bytes untouched. A length of zero succeeds and
  // changes nothing.
  const std::vector<Case> cases = {
      {{0x01, 0x02, 0x03, 0x04}, 4, true, {0x02, 0x01, 0x04, 0x03}},
      {{0x01, 0x02, 0x03}, 3, false, {0x01, 0x02, 0x03}},
      {{0x01, 0x02}, 0, true, {0x01, 0x02}},
      {{0x01, 0x02}, -2, false, {0x01, 0x02}},
      // Only the given length is swapped.
      {{0x01, 0x02, 0x03, 0x04}, 2, true, {0x02, 0x01, 0x03, 0x04}},
  };
  // Each case is copied because the swap works in place and the table is const.
  for (Case c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(CFirmwareImageTable::SwapBytePairs(c.bytes.data(), c.length), c.swapped);
    EXPECT_EQ(c.bytes, c.after);
  }
}

TEST(ComputeImageChecksum, IsTheByteSumModulo65536) {
  const std::vector<uint8_t> ffff01 = {0xFF, 0xFF, 0x01};
  const std::vector<uint8_t> odd = {0x01, 0x02, 0x03};
  // 0xFF + 0xFF + 0x01 = 0x01FF shows that the sum is wider than a byte. A zero or negative length
  // gives 0.
  EXPECT_EQ(CFirmwareImageTable::ComputeImageChecksum(ffff01.data(), 3), 0x01FF);
  EXPECT_EQ(CFirmwareImageTable::ComputeImageChecksum(odd.data(), 3), 0x0006);
  EXPECT_EQ(CFirmwareImageTable::ComputeImageChecksum(odd.data(), 0), 0);
  EXPECT_EQ(CFirmwareImageTable::ComputeImageChecksum(odd.data(), -1), 0);
}

TEST(ComputeImageChecksum, AgreesWithThePlainSumAtEveryAlignmentAndLength) {
  // All-0xFF bytes fill the running sums fastest; lengths around the points where partial sums are
  // folded, and start offsets off the 8-byte grid, catch a lost carry or a dropped tail byte.
  std::mt19937 random(7);
  // 6208 bytes hold the furthest slice, start 7 plus length 6151, which ends at 6158. The fixed
  // seed gives the same noise on every run.
  std::vector<uint8_t> noise(3 * 2048 + 64);
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
  const std::vector<uint8_t> full(noise.size(), 0xFF);
  // The cast gives both pointers the same type, without which std::array could not deduce its
  // element type.
  for (const std::vector<uint8_t>* source :
       std::array{&full, static_cast<const std::vector<uint8_t>*>(&noise)}) {
    for (size_t start : {0u, 1u, 3u, 7u}) {
      // The lengths lie on and beside 8 and 2048 and near their multiples. With 0xFF bytes the sum
      // also wraps: 2048 * 255 = 522240, which leaves 0xF800 in 16 bits.
      for (size_t length : {1u, 7u, 8u, 9u, 2047u, 2048u, 2049u, 2055u, 4096u, 6143u, 6151u}) {
        const std::vector<uint8_t> slice(source->begin() + start, source->begin() + start + length);
        SCOPED_TRACE(std::to_string(start) + "+" + std::to_string(length));
        EXPECT_EQ(CFirmwareImageTable::ComputeImageChecksum(source->data() + start,
                                                            static_cast<int32_t>(length)),
                  ByteSum(slice));
      }
    }
  }
}

TEST(ReadImageVersion, ReadsTheWordOrTheDigitsByKind) {
  struct Case {
    int32_t kind;
    std::vector<uint8_t> image;
    uint16_t version;
  };
  // The word images are read after the swap, so the stored low-byte-first 110 becomes 00 6E.
  const std::vector<Case> cases = {
      {kComponentMain, Swapped(TestImages::WordImage(110, 1)), 110},
      {kComponentSub, Swapped(TestImages::WordImage(0x3FFF, 2)), 0x3FFF},
      {kComponentDsp, TestImages::DspImage("100", 3), 100},
      {kComponentDsp, TestImages::DspImage("098", 4), 98},
      {kComponentDsp, TestImages::DspImage(" 12", 5), 12},
      {kComponentDsp, TestImages::DspImage("-12", 5), static_cast<uint16_t>(-12)},
      {kComponentDsp, TestImages::DspImage("1x2", 5), 1},
      {kComponentDsp, TestImages::DspImage("abc", 5), 0},
      {3, TestImages::WordImage(110, 6), 0},
      {-1, TestImages::DspImage("100", 6), 0},
  };
  // Digits are read as a signed decimal number: a leading space is skipped, "-12" wraps to 65524,
  // and reading stops at the first other character, so "1x2" gives 1 and "abc" gives 0. A kind
  // that is none of the three components gives 0 too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(CFirmwareImageTable::ReadImageVersion(c.kind, c.image), c.version);
  }
}

TEST(ReadImageVersion, DigitsAreCutAtThreeEvenWhenMoreFollow) {
  // The version field is three characters wide and has no terminator, so a digit right behind it
  // must not be taken in: 123, not 1234.
  std::vector<uint8_t> image = TestImages::DspImage("1234", 0);
  EXPECT_EQ(CFirmwareImageTable::ReadImageVersion(kComponentDsp, image), 123);
}

class LoadImagesTest : public ::testing::Test {
 protected:
  // The two bytes of 0x0201 differ, so a version read in the wrong order would come out as 0x0102.
  LoadImagesTest() {
    resources.images[148] = TestImages::DspImage("098", 148);
    resources.images[149] = TestImages::WordImage(110, 149);
    resources.images[150] = TestImages::DspImage("100", 150);
    resources.images[151] = TestImages::WordImage(111, 151);
    resources.images[152] = TestImages::WordImage(0x0201, 152);
  }

  // Compares an entry with the resource it came from. The expected checksum is taken from the
  // unswapped bytes, since swapping pairs leaves the sum the same.
  void ExpectEntry(const FirmwareImage& entry, int32_t kind, uint16_t id, bool swapped,
                   uint16_t version) {
    SCOPED_TRACE(id);
    const std::vector<uint8_t>& resource = resources.images[id];
    EXPECT_EQ(entry.kind, kind);
    EXPECT_EQ(entry.version, version);
    EXPECT_EQ(entry.size, static_cast<int32_t>(resource.size()));
    EXPECT_TRUE(entry.bytes == (swapped ? Swapped(resource) : resource));
    EXPECT_EQ(entry.checksum, ByteSum(resource));
  }

  TestImages resources;
  CFirmwareImageTable table;
};

TEST_F(LoadImagesTest, ModelOneLoadsSwappedMainAndUnswappedDsp) {
  ASSERT_TRUE(table.LoadImages('1'));
  EXPECT_EQ(table.ModelCharacter(), '1');
  ASSERT_EQ(table.Images().size(), 2u);
  // Entries follow the load order, not the resource ids: Main comes first although its id is the
  // higher one.
  ExpectEntry(table.Images()[0], kComponentMain, 149, true, 110);
  ExpectEntry(table.Images()[1], kComponentDsp, 148, false, 98);
  EXPECT_EQ(table.FindImage(kComponentSub), nullptr);
}

TEST_F(LoadImagesTest, ModelTwoLoadsMainDspAndSub) {
  ASSERT_TRUE(table.LoadImages('2'));
  EXPECT_EQ(table.ModelCharacter(), '2');
  ASSERT_EQ(table.Images().size(), 3u);
  ExpectEntry(table.Images()[0], kComponentMain, 151, true, 111);
  ExpectEntry(table.Images()[1], kComponentDsp, 150, false, 100);
  ExpectEntry(table.Images()[2], kComponentSub, 152, true, 0x0201);
  // The result points into the table's own entries, so it must not be kept across another load.
  EXPECT_EQ(table.FindImage(kComponentSub), &table.Images()[2]);
}

TEST_F(LoadImagesTest, ReloadingForTheOtherModelKeepsOnlyThatModel) {
  ASSERT_TRUE(table.LoadImages('2'));
  // A load starts from an empty list; entries are not merged with those of the model before.
  ASSERT_TRUE(table.LoadImages('1'));
  EXPECT_EQ(table.ModelCharacter(), '1');
  ASSERT_EQ(table.Images().size(), 2u);
  EXPECT_EQ(table.FindImage(kComponentMain)->version, 110);
  EXPECT_EQ(table.FindImage(kComponentSub), nullptr);
}

TEST_F(LoadImagesTest, AModelWithoutImagesLoadsNothingAndSucceeds) {
  ASSERT_TRUE(table.LoadImages('2'));
  // A model that has no images is not a failure: the earlier three entries go and the new
  // character is recorded.
  EXPECT_TRUE(table.LoadImages('3'));
  EXPECT_EQ(table.ModelCharacter(), '3');
  EXPECT_TRUE(table.Images().empty());
}

TEST_F(LoadImagesTest, AnOddSizedDspImageNeedsNoSwapAndLoads) {
  // One byte more than 0x20000. Only swapped images need an even size; the same change to Sub
  // makes the load fail, as the next test shows.
  resources.images[148].push_back(0x01);
  ASSERT_TRUE(table.LoadImages('1'));
  EXPECT_EQ(table.FindImage(kComponentDsp)->size, 131073);
}

// Entries read before the failing one stay, while those of the previous load are gone and the
// model character is unchanged. If the DSP of model '2' fails after a load of '1', the table holds
// the Main of '2' under the character '1', so callers must check the result before using the
// entries.
TEST_F(LoadImagesTest, AFailureKeepsTheEarlierEntriesAndThePreviousModel) {
  struct Case {
    const char* what;
    uint16_t id;
    std::optional<std::vector<uint8_t>> image;  // none: the resource is missing
    size_t entriesLeft;
  };
  // The entries left count the images read before the broken one: none for Main, one for DSP, two
  // for Sub. A word version needs two bytes from its offset and a digit version three; the short
  // images here end before that.
  const std::vector<Case> cases = {
      {"missing Main", 151, std::nullopt, 0},
      {"empty DSP", 150, std::vector<uint8_t>{}, 1},
      {"odd-sized Sub", 152, TestImages::Pattern(resources::kWordImageSize + 1, 0), 2},
      {"Main ending before its version", 151, TestImages::Pattern(resources::kWordVersionOffset, 0),
       0},
      {"DSP without its last digit", 150,
       TestImages::DspImage("10", 0, resources::kDigitsVersionOffset + 2), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes the place of the fixture's resources during one case, so a broken image does not carry
    // over to the next.
    TestImages broken;
    broken.images = resources.images;
    if (c.image) {
      broken.images[c.id] = *c.image;
    } else {
      broken.images.erase(c.id);
    }
    CFirmwareImageTable loaded;
    // Gives the table a previous model to keep. None of the cases touches 148 or 149, so this load
    // succeeds.
    ASSERT_TRUE(loaded.LoadImages('1'));
    EXPECT_FALSE(loaded.LoadImages('2'));
    EXPECT_EQ(loaded.ModelCharacter(), '1');
    EXPECT_EQ(loaded.Images().size(), c.entriesLeft);
  }
}

TEST_F(LoadImagesTest, TheSmallestImagesThatHoldTheirVersionsLoad) {
  // Each image ends exactly with the last byte of its version. Both load although they are far
  // smaller than the descriptors say, so loading itself does not check sizes against them.
  resources.images[151] = TestImages::WordImage(110, 0, resources::kWordVersionOffset + 2);
  resources.images[150] = TestImages::DspImage("100", 0, resources::kDigitsVersionOffset + 3);
  ASSERT_TRUE(table.LoadImages('2'));
  EXPECT_EQ(table.FindImage(kComponentMain)->version, 110);
  EXPECT_EQ(table.FindImage(kComponentDsp)->version, 100);
}

TEST(FirmwareImageTableInstance, IsCreatedEmptyOnFirstUseAndAnewAfterDestroy) {
  // An earlier test may have left a filled table behind.
  DestroyFirmwareImageTable();
  CFirmwareImageTable& first = FirmwareImageTable();
  EXPECT_EQ(first.ModelCharacter(), CFirmwareImageTable::kNoModel);
  EXPECT_TRUE(first.Images().empty());
  EXPECT_EQ(&FirmwareImageTable(), &first);

  TestImages resources;
  resources.images[148] = TestImages::DspImage("100", 0);
  resources.images[149] = TestImages::WordImage(110, 0);
  ASSERT_TRUE(first.LoadImages('1'));
  DestroyFirmwareImageTable();
  // The reference taken above dangles after the destruction, so the new table has to be fetched
  // through the function.
  EXPECT_EQ(FirmwareImageTable().ModelCharacter(), CFirmwareImageTable::kNoModel);
  EXPECT_TRUE(FirmwareImageTable().Images().empty());
  // Leaves no table behind for the tests that follow.
  DestroyFirmwareImageTable();
}

}  // namespace
}  // namespace orsa

// What --device reads, and the claim that keeps each unit to one updater.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/DeviceLocks.h"
#include "app/DeviceOption.h"
#include "midi/DeviceSelection.h"
#include "midi/ErrorCodes.h"
#include "platform/DeviceLock.h"
#include "platform/GenericException.h"
#include "tests/common/PrivateRuntimeDirectory.h"

namespace orsa {
namespace {

using Kind = DeviceChoice::Kind;

// A text made of digits alone is a position counted from 1, leading zeros included, so "007" gives
// 7. Twenty nines exceed a 64-bit size_t, and the position then stops at the largest value instead
// of wrapping round to a small one that could pick a real device. One other character, as in "2a"
// or "-1", makes the whole text a name.
TEST(DeviceOption, NumbersArePositionsAndAnythingElseIsAName) {
  struct Case {
    const char* text;
    Kind kind;
    size_t position;
    const wchar_t* name;
  };
  const Case kCases[] = {
      {"2", Kind::kPosition, 2, L""},
      {"007", Kind::kPosition, 7, L""},
      {"99999999999999999999", Kind::kPosition, static_cast<size_t>(-1), L""},
      {"ORSA70M/ORSA70MX", Kind::kName, 0, L"ORSA70M/ORSA70MX"},
      {"unitB:ORSA70M/ORSA70MX", Kind::kName, 0, L"unitB:ORSA70M/ORSA70MX"},
      {"2a", Kind::kName, 0, L"2a"},
      {"-1", Kind::kName, 0, L"-1"},
  };
  for (const Case& c : kCases) {
    std::string problem;
    const std::optional<DeviceChoice> choice = DeviceChoiceFromText(c.text, problem);
    ASSERT_TRUE(choice) << c.text << ": " << problem;
    EXPECT_EQ(choice->kind, c.kind) << c.text;
    EXPECT_EQ(choice->position, c.position) << c.text;
    EXPECT_EQ(choice->name, c.name) << c.text;
  }
  // Zero, however it is written, and the empty text give no choice, and the caller's problem
  // string must then be filled.
  for (const char* refused : {"", "0", "000"}) {
    std::string problem;
    EXPECT_FALSE(DeviceChoiceFromText(refused, problem)) << refused;
    EXPECT_FALSE(problem.empty()) << refused;
  }
}

DevicePortPair Unit(const std::wstring& client) {
  DevicePortPair pair;
  pair.name = L"ORSA70M/ORSA70MX";
  pair.inputFullName = client + L":ORSA70M/ORSA70MX";
  pair.outputFullName = client + L"-01:ORSA70M/ORSA70MX";
  return pair;
}

// Has to match the string that the claim locks on, or the probe below would look at a different
// lock and find it free.
std::wstring Identity(const DevicePortPair& pair) {
  return pair.inputFullName + L'\n' + pair.outputFullName;
}

// A second DeviceLock on the same identity counts the claim's lock as held elsewhere even within
// this one process. The probe is a temporary, gone before the function returns.
bool HeldByAnother(const DevicePortPair& pair) {
  return platform::DeviceLock(Identity(pair)).HeldElsewhere();
}

TEST(DeviceLocks, TheClaimHoldsOneUnitAndRefusesOneHeldElsewhere) {
  const auto dir = std::filesystem::temp_directory_path() / "orsa-device-claim-test";
  std::filesystem::create_directories(dir);
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  testing::UsePrivateRuntimeDirectory(dir);
  ClaimDevicesByLock();
  const DevicePortPair a = Unit(L"unitA"), b = Unit(L"unitB"), c = Unit(L"unitC");

  ClaimDevicePortPair(a);
  EXPECT_TRUE(HeldByAnother(a));
  ClaimDevicePortPair(a);  // its own unit again, after a restart
  ClaimDevicePortPair(b);
  EXPECT_TRUE(HeldByAnother(b));
  EXPECT_FALSE(HeldByAnother(a)) << "taking another unit lets the first go";

  platform::DeviceLock other(Identity(c));
  try {
    ClaimDevicePortPair(c);
    ADD_FAILURE() << "a unit held by another updater was granted";
  } catch (const CGenericException& e) {
    EXPECT_EQ(e.Code(), error::kDeviceInUse);
  }
  // Asserted, not just expected, because the next line dereferences the refused pair.
  ASSERT_TRUE(DeviceRefusedAsInUse());
  EXPECT_EQ(DeviceRefusedAsInUse()->inputFullName, c.inputFullName);
  EXPECT_TRUE(HeldByAnother(b)) << "a refusal keeps the unit held";
  // Takes the claim out again, so that it does not act on later tests in the same process.
  SetDeviceClaim(nullptr);
}

}  // namespace
}  // namespace orsa

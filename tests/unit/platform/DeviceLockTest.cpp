#include <gtest/gtest.h>

#include <filesystem>

#include "platform/DeviceLock.h"
#include "tests/common/PrivateRuntimeDirectory.h"

namespace orsa::platform {
namespace {

class DeviceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / "orsa-device-lock-test";
    std::filesystem::create_directories(dir_);
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    orsa::testing::UsePrivateRuntimeDirectory(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(DeviceLockTest, OneHolderPerUnitAndOthersAreFree) {
  const std::wstring unitA = L"unitA:ORSA70M/ORSA70MX\nunitA-01:ORSA70M/ORSA70MX";
  const std::wstring unitB = L"unitB:ORSA70M/ORSA70MX\nunitB-01:ORSA70M/ORSA70MX";
  {
    DeviceLock first(unitA);
    EXPECT_FALSE(first.HeldElsewhere());
    EXPECT_TRUE(DeviceLock(unitA).HeldElsewhere());
    EXPECT_FALSE(DeviceLock(unitB).HeldElsewhere());
  }
  EXPECT_FALSE(DeviceLock(unitA).HeldElsewhere()) << "released with its holder";
}

TEST_F(DeviceLockTest, TheLockIsNamedByAHashAlone) {
  for (const std::wstring identity : {L"../../etc/passwd", L"a/b\nc:d", L"", L"\u00e9\u6f22"}) {
    const std::string name = DeviceLockName(identity);
    EXPECT_EQ(name.rfind("orsa-device-", 0), 0u) << name;
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), std::string::npos)
        << name;
    DeviceLock lock(identity);
    EXPECT_FALSE(lock.HeldElsewhere());
  }
  EXPECT_NE(DeviceLockName(L"unitA:in\nunitA:out"), DeviceLockName(L"unitB:in\nunitB:out"));
  // Only the lock files, all inside the private folder.
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().rfind("orsa-device-", 0), 0u) << entry.path();
}

}  // namespace
}  // namespace orsa::platform

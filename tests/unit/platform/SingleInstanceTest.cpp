/*
 * Checks that a named lock has one holder at a time and that a refused one reports the existing
 * holder. The private runtime directory is set up before the first lock is made.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/SingleInstance.h"
#include "tests/common/PrivateRuntimeDirectory.h"

namespace orsa::platform {
namespace {

TEST(SingleInstanceLock, ASecondHolderOfTheSameNameIsRefused) {
  auto dir = std::filesystem::temp_directory_path() / "orsa-single-instance-test";
  std::filesystem::create_directories(dir);
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  orsa::testing::UsePrivateRuntimeDirectory(dir);

  SingleInstanceLock first(L"ORSA Kestrel Updater test");
  ASSERT_TRUE(first.Acquired());
  EXPECT_FALSE(first.AlreadyExisted());
  {
    SingleInstanceLock second(L"ORSA Kestrel Updater test");
    EXPECT_FALSE(second.Acquired());
    EXPECT_TRUE(second.AlreadyExisted());
  }
  // The first lock is still held, so the different name alone lets this succeed.
  SingleInstanceLock other(L"Another title");
  EXPECT_TRUE(other.Acquired());
}

}  // namespace
}  // namespace orsa::platform

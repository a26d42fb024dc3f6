#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/DeviceLock.h"
#include "platform/TextConversion.h"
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
  // Taken from the system's bytes: names that are not UTF-8 do not share one lock.
  EXPECT_NE(DeviceLockName(WideFromSystemText("ORSA70M/\xff\xfe")),
            DeviceLockName(WideFromSystemText("ORSA70M/\xfe\xff")));
  // Only the lock files, all inside the private folder.
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().rfind("orsa-device-", 0), 0u) << entry.path();
}

#ifndef _WIN32
// Whatever keeps the lock from being taken, the unit is not free: the failure names the lock's
// path and the system's reason.
TEST_F(DeviceLockTest, ALockThatCannotBeTakenIsAFailureNotAFreeUnit) {
  const std::wstring unit = L"unitA:ORSA70M/ORSA70MX\nunitA-01:ORSA70M/ORSA70MX";
  const std::filesystem::path path = dir_ / (DeviceLockName(unit) + ".lock");
  struct Case {
    const char* name;
    std::function<void()> plant;
    std::string reason;
  };
  const Case cases[] = {
      {"Folder", [&] { std::filesystem::create_directory(path); }, "Is a directory"},
      {"Fifo", [&] { ::mkfifo(path.c_str(), 0600); }, "it is not a regular file"},
      {"Link", [&] { std::filesystem::create_symlink(dir_ / "elsewhere", path); },
       "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(path);
    c.plant();
    const DeviceLock lock(unit);
    EXPECT_FALSE(lock.HeldElsewhere());
    EXPECT_NE(lock.Failure().find(path.string()), std::string::npos) << lock.Failure();
    EXPECT_NE(lock.Failure().find(c.reason), std::string::npos) << lock.Failure();
  }
  std::filesystem::remove_all(path);
  EXPECT_EQ(DeviceLock(unit).Failure(), "");
}

// A runtime folder that others can write to is passed over for a private one in the home.
TEST_F(DeviceLockTest, ARuntimeFolderOthersCanWriteHoldsNoLock) {
  std::filesystem::permissions(dir_, std::filesystem::perms::all);
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "orsa-lock-home";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  const char* const oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome != nullptr ? oldHome : "";
  ::setenv("HOME", home.c_str(), 1);
  {
    const std::wstring unit = L"unitA:ORSA70M/ORSA70MX";
    const DeviceLock lock(unit);
    EXPECT_EQ(lock.Failure(), "");
    EXPECT_TRUE(std::filesystem::exists(home / ".cache" / "orsa-updater" /
                                        (DeviceLockName(unit) + ".lock")));
    EXPECT_FALSE(std::filesystem::exists(dir_ / (DeviceLockName(unit) + ".lock")));
    EXPECT_EQ(std::filesystem::status(home / ".cache" / "orsa-updater").permissions() &
                  std::filesystem::perms::mask,
              std::filesystem::perms::owner_all);
  }
  ::setenv("HOME", savedHome.c_str(), 1);
  std::filesystem::remove_all(home);
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
}
#endif

}  // namespace
}  // namespace orsa::platform

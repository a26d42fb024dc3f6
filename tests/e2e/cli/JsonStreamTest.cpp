// The --json report of a whole update at the device's own pace, run on the virtual clock: the
// engine's notifications as the report writes them.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/StatusTexts.h"
#include "app/cli/Report.h"
#include "tests/common/update/UpdateFixture.h"

namespace orsa::cli {
namespace {

// A script reading the stream takes it whole; half a million lines of unchanged figures is not a
// stream anyone reads.
constexpr size_t kMostLines = 20000;

const std::map<std::string, uint32_t> kFigures = {{"remaining-time", kNotifyRemainingTime},
                                                  {"overall-percent", kNotifyOverallPercent},
                                                  {"component-progress", kNotifyComponentProgress}};

// What the window shows for a figure: the remaining time as its label shows it, the others as
// they are.
std::optional<std::wstring> Shown(uint32_t kind, int32_t value) {
  if (kind == kNotifyRemainingTime) return RemainingText(value);
  return std::to_wstring(value);
}

// Each figure's shown values, in order, one for every change.
using Changes = std::map<uint32_t, std::vector<std::optional<std::wstring>>>;

void Append(Changes& changes, uint32_t kind, int32_t value) {
  std::vector<std::optional<std::wstring>>& shown = changes[kind];
  const std::optional<std::wstring> now = Shown(kind, value);
  if (shown.empty() || shown.back() != now) shown.push_back(now);
}

class JsonStreamTest : public orsa::testing::UpdateFixture {};

TEST_F(JsonStreamTest, ARealisticModelTwoUpdateWritesAFigureOnlyWhenWhatIsShownChanges) {
  devsim::DeviceConfig config;
  config.model = '2';
  config.profile = devsim::TimingProfile::Realistic();
  PowerOn(config);
  Connect();
  ASSERT_TRUE(Run()) << ::testing::PrintToString(Errors());

  Changes posted;
  const std::unique_ptr<IReport> report = CreateJsonReport();
  ::testing::internal::CaptureStdout();
  for (const orsa::testing::RecordedPost& post : window.posts) {
    if (post.message != UM_NOTIFY) continue;
    const auto kind = static_cast<uint32_t>(post.wparam);
    const auto value = static_cast<int32_t>(post.lparam);
    report->Notify(kind, value);
    if (kind == kNotifyRemainingTime || kind == kNotifyOverallPercent ||
        kind == kNotifyComponentProgress)
      Append(posted, kind, value);
  }
  const std::string out = ::testing::internal::GetCapturedStdout();

  static const std::regex kNotifyLine(
      R"re(^\{"type":"notify","ms":[0-9]+,"kind":"([a-z-]+)","value":(-?[0-9]+)\}$)re");
  std::istringstream stream(out);
  std::string line;
  size_t lines = 0;
  Changes written;
  std::map<uint32_t, size_t> figureLines;
  while (std::getline(stream, line)) {
    ++lines;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, kNotifyLine)) << line;
    const auto figure = kFigures.find(m[1]);
    if (figure == kFigures.end()) continue;
    Append(written, figure->second, std::stoi(m[2]));
    ++figureLines[figure->second];
  }
  EXPECT_LE(lines, kMostLines);
  // No line repeats what the previous one of its kind showed, and no change is left out.
  for (const auto& [name, kind] : kFigures) {
    SCOPED_TRACE(name);
    EXPECT_EQ(figureLines[kind], written[kind].size());
    EXPECT_EQ(written[kind], posted[kind]);
  }
}

}  // namespace
}  // namespace orsa::cli

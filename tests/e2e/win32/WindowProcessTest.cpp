// orsa-updater.exe as a process with its built-in simulated device: the window made from the
// dialog template, the refusal of a second instance, the ways to close the window, the keys the
// user presses, a whole update with its message box, and the command line of a program without a
// console.

#include <gtest/gtest.h>

#include "app/win32/WindowsApi.h"
// The common controls' declarations need windows.h first.
#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/DialogControls.h"
#include "platform/Resources.h"
#include "tests/e2e/win32/UpdaterProcess.h"
#include "tests/e2e/win32/WindowQueries.h"

namespace orsa::testing {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t kTitle[] = L"ORSA Kestrel Updater";
// A message box's text control.
constexpr int kBoxTextId = 0xFFFF;
// Bounds for Wine on a loaded two-core machine: starting a process and making its first window
// can take seconds there. The Fast device profile writes all three components in about 15 s.
constexpr auto kWindowLimit = 30s;
constexpr auto kConnectLimit = 30s;
constexpr auto kExitLimit = 20s;
constexpr auto kUpdateLimit = 120s;
// How long a second instance may take to show a window that it should never show.
constexpr auto kSecondInstanceLimit = 20s;
// How long the window may take to handle a click.
constexpr UINT kClickReplyMillis = 5000;
// How far from the work area's centre a centred window may lie, for the rounding of its size.
constexpr LONG kCentringTolerance = 2;
// The exit status after a command line that could not be used.
constexpr DWORD kUsageStatus = 2;

std::wstring Text(uint32_t number) {
  return platform::LoadString(number);
}

std::wstring TextOfControl(HWND dialog, int32_t id) {
  return TextOf(::GetDlgItem(dialog, id));
}

bool IsUpdaterDialog(HWND window) {
  return ::GetDlgItem(window, kIdStatus) != nullptr;
}

// The updater's dialog among the process's windows titled like it; null when there is none.
HWND DialogOf(const UpdaterProcess& process) {
  for (HWND window : WindowsTitled(process.Id(), kTitle))
    if (IsUpdaterDialog(window)) return window;
  return nullptr;
}

// A message box of the process, which bears the application title as well.
HWND MessageBoxOf(const UpdaterProcess& process) {
  for (HWND window : WindowsTitled(process.Id(), kTitle))
    if (!IsUpdaterDialog(window) && ::GetDlgItem(window, kBoxTextId) != nullptr) return window;
  return nullptr;
}

// A key pressed by the user: it goes to the window that has the keyboard focus, and the dialog
// turns Escape into the Cancel command and Enter into the Update command only when that window is
// the dialog or one of its enabled controls. False when no such window has the focus.
bool PressKey(HWND dialog, WPARAM key) {
  HWND focus = KeyboardFocusOf(dialog);
  if (focus == nullptr || (focus != dialog && !::IsChild(dialog, focus)) ||
      !::IsWindowEnabled(focus))
    return false;
  constexpr LPARAM kKeyUpFlags = 0xC0000001;
  ::PostMessageW(focus, WM_KEYDOWN, key, 1);
  ::PostMessageW(focus, WM_KEYUP, key, kKeyUpFlags);
  return true;
}

// The centre of a rectangle, in screen coordinates.
POINT CentreOf(const RECT& rect) {
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

class UpdaterWindowProcess : public ::testing::Test {
 protected:
  // Waits for the window of `process`; null, with the test failed, when none came.
  HWND WaitForDialog(const UpdaterProcess& process) {
    HWND dialog = nullptr;
    const bool shown = WaitUntil(
        [&] {
          dialog = DialogOf(process);
          return dialog != nullptr || !process.Running();
        },
        kWindowLimit);
    EXPECT_TRUE(shown && dialog != nullptr) << "no window titled \"ORSA Kestrel Updater\"; the "
                                            << "program " << (process.Running() ? "runs" : "ended");
    return dialog;
  }

  // Waits until the status line shows text `number`.
  bool WaitForStatus(HWND dialog, uint32_t number, std::chrono::milliseconds limit) {
    const std::wstring wanted = Text(number);
    return WaitUntil([&] { return TextOfControl(dialog, kIdStatus) == wanted; }, limit);
  }

  // Starts the program on a simulated device and waits until it offers the update.
  HWND StartReady(UpdaterProcess& process) {
    if (!process.Started()) {
      ADD_FAILURE() << "orsa-updater.exe did not start";
      return nullptr;
    }
    HWND dialog = WaitForDialog(process);
    if (dialog == nullptr) return nullptr;
    if (!WaitForStatus(dialog, kTextReady, kConnectLimit)) {
      ADD_FAILURE() << "the status line never read \"Ready for update.\"";
      return nullptr;
    }
    return dialog;
  }

  // A message box of `process` once one is open; null when none opened within `limit`, or the
  // program ended first.
  HWND WaitForMessageBox(const UpdaterProcess& process, std::chrono::milliseconds limit) {
    HWND box = nullptr;
    WaitUntil(
        [&] {
          box = MessageBoxOf(process);
          return box != nullptr || !process.Running();
        },
        limit);
    return box;
  }

  void ExpectExitsWithStatusZero(UpdaterProcess& process) {
    const auto status = process.WaitForExit(kExitLimit);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 0u);
  }
};

TEST_F(UpdaterWindowProcess, ShowsTheTemplatesWindowAndConnectsToTheSimulatedDevice) {
  UpdaterProcess process(L"--simulate");
  HWND dialog = StartReady(process);
  ASSERT_NE(dialog, nullptr);

  EXPECT_EQ(TextOf(dialog), kTitle);
  EXPECT_EQ(WindowsTitled(process.Id(), kTitle).size(), 1u);
  for (int32_t id : {kIdUpdate, kIdCancel, kIdStatus, kIdProgress, kIdMainLine, kIdDspLine,
                     kIdSubLine, kIdSubIndicator, kIdDspIndicator, kIdMainIndicator,
                     kIdVersionCaption, kIdElapsed, kIdPercent, kIdRemaining})
    EXPECT_NE(::GetDlgItem(dialog, id), nullptr) << "control " << id;
  EXPECT_EQ(ClassOf(::GetDlgItem(dialog, kIdProgress)), PROGRESS_CLASSW);

  // Ready: the Update button labelled and enabled, Cancel hidden, one version line per component
  // of a model '2' device, no indicator and no time labels.
  HWND update = ::GetDlgItem(dialog, kIdUpdate);
  EXPECT_EQ(TextOf(update), Text(kTextUpdateButton));
  EXPECT_TRUE(::IsWindowEnabled(update));
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog, kIdCancel)));
  EXPECT_EQ(TextOfControl(dialog, kIdVersionCaption), Text(kTextVersionCaption));
  for (int32_t id : kVersionLineIds) {
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dialog, id))) << "line " << id;
    EXPECT_FALSE(TextOfControl(dialog, id).empty()) << "line " << id;
  }
  for (int32_t id : kIndicatorIds) EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog, id)));
  for (int32_t id : kTimeLabelIds) EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog, id)));

  // Centred in the work area of its screen.
  RECT frame{};
  ASSERT_TRUE(::GetWindowRect(dialog, &frame));
  MONITORINFO screen{};
  screen.cbSize = sizeof screen;
  ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &screen));
  EXPECT_NEAR(CentreOf(frame).x, CentreOf(screen.rcWork).x, kCentringTolerance);
  EXPECT_NEAR(CentreOf(frame).y, CentreOf(screen.rcWork).y, kCentringTolerance);

  ::PostMessageW(dialog, WM_CLOSE, 0, 0);
  ExpectExitsWithStatusZero(process);
}

TEST_F(UpdaterWindowProcess, EscapeClosesTheWindowWhileItConnects) {
  // No simulated device: the window keeps searching the system's MIDI ports, where Wine has none.
  UpdaterProcess process(L"");
  ASSERT_TRUE(process.Started());
  HWND dialog = WaitForDialog(process);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(WaitForStatus(dialog, kTextConnecting, kConnectLimit));
  ASSERT_TRUE(PressKey(dialog, VK_ESCAPE)) << "nothing in the window has the keyboard focus";
  ExpectExitsWithStatusZero(process);
}

TEST_F(UpdaterWindowProcess, SecondInstanceEndsWithoutAWindow) {
  UpdaterProcess first(L"--simulate");
  ASSERT_TRUE(first.Started());
  HWND dialog = WaitForDialog(first);
  ASSERT_NE(dialog, nullptr);

  UpdaterProcess second(L"--simulate");
  ASSERT_TRUE(second.Started());
  bool secondShowedAWindow = false;
  const bool ended = WaitUntil(
      [&] {
        if (!VisibleTopLevelWindows(second.Id()).empty()) secondShowedAWindow = true;
        return !second.Running();
      },
      kSecondInstanceLimit);
  ASSERT_TRUE(ended) << "the second instance still runs";
  EXPECT_FALSE(secondShowedAWindow);
  EXPECT_EQ(second.WaitForExit(0ms), std::optional<DWORD>(0));
  EXPECT_TRUE(second.Output().empty());

  EXPECT_TRUE(first.Running());
  EXPECT_EQ(WindowsTitled(0, kTitle).size(), 1u);
  ::PostMessageW(dialog, WM_CLOSE, 0, 0);
  ExpectExitsWithStatusZero(first);
}

// The caption's Close button, Escape and the Cancel command all end the window outside an update.
struct CloseRequest {
  const char* name;
  UINT message;  // posted to the dialog; 0: the key `wparam` pressed
  WPARAM wparam;
};

void PrintTo(const CloseRequest& request, std::ostream* out) {
  *out << request.name;
}

class ClosingTheWindow : public UpdaterWindowProcess,
                         public ::testing::WithParamInterface<CloseRequest> {};

TEST_P(ClosingTheWindow, EndsTheProgramWhenReady) {
  UpdaterProcess process(L"--simulate");
  HWND dialog = StartReady(process);
  ASSERT_NE(dialog, nullptr);
  if (GetParam().message == 0)
    ASSERT_TRUE(PressKey(dialog, GetParam().wparam)) << "nothing has the keyboard focus";
  else
    ::PostMessageW(dialog, GetParam().message, GetParam().wparam, 0);
  ExpectExitsWithStatusZero(process);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ClosingTheWindow,
    ::testing::Values(CloseRequest{"CloseButton", WM_CLOSE, 0},
                      CloseRequest{"Escape", 0, VK_ESCAPE},
                      CloseRequest{"CancelCommand", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)}),
    [](const ::testing::TestParamInfo<CloseRequest>& info) { return info.param.name; });

TEST_F(UpdaterWindowProcess, EnterStartsTheUpdateWhenReady) {
  UpdaterProcess process(L"--simulate");
  HWND dialog = StartReady(process);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(PressKey(dialog, VK_RETURN)) << "nothing has the keyboard focus";
  EXPECT_TRUE(
      WaitUntil([&] { return ::IsWindowVisible(::GetDlgItem(dialog, kIdElapsed)); }, kConnectLimit))
      << "the update did not start";
}

TEST_F(UpdaterWindowProcess, UpdateRunsToItsBoxAndCannotBeClosedMeanwhile) {
  UpdaterProcess process(L"--simulate=1");
  HWND dialog = StartReady(process);
  ASSERT_NE(dialog, nullptr);
  // Clicked, the button takes the keyboard focus, and is disabled while it has it.
  HWND update = ::GetDlgItem(dialog, kIdUpdate);
  DWORD_PTR unused = 0;
  ASSERT_TRUE(
      ::SendMessageTimeoutW(update, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, kClickReplyMillis, &unused))
      << "the window did not take the click";

  ASSERT_TRUE(
      WaitUntil([&] { return ::IsWindowVisible(::GetDlgItem(dialog, kIdElapsed)); }, kConnectLimit))
      << "the update did not start";
  EXPECT_FALSE(::IsWindowEnabled(update));
  // Ignored while updating: the Close request, the Cancel command and Escape.
  ::PostMessageW(dialog, WM_CLOSE, 0, 0);
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_TRUE(PressKey(dialog, VK_ESCAPE)) << "the disabled button left nothing focused";

  HWND box = WaitForMessageBox(process, kUpdateLimit);
  ASSERT_NE(box, nullptr) << "no message box";
  EXPECT_EQ(TextOfControl(box, kBoxTextId), Text(kTextCompletedBox));
  EXPECT_EQ(TextOfControl(dialog, kIdStatus), Text(kTextCompletedStatus));

  ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ASSERT_TRUE(
      WaitUntil([&] { return !::IsWindowVisible(::GetDlgItem(dialog, kIdElapsed)); }, kExitLimit))
      << "the time labels stayed after the box";
  EXPECT_TRUE(process.Running());
  ASSERT_TRUE(PressKey(dialog, VK_ESCAPE)) << "nothing has the keyboard focus after the box";
  ExpectExitsWithStatusZero(process);
}

// A device whose Sub does not answer its mode query: the check after the connection waits 10 s
// for that answer, and meanwhile the window answers at once and ends at once on Escape.
class SilentSub : public UpdaterWindowProcess {
 protected:
  // Longer than a window that is not held takes to answer, or to end, under a loaded Wine; the
  // mode query holds a window that waits for it for 10 s.
  static constexpr UINT kReplyMillis = 3000;
  static constexpr auto kPromptExitLimit = 3s;

  // Started, with the version lines shown: the check's wait has begun.
  HWND StartChecking(UpdaterProcess& process) {
    if (!process.Started()) {
      ADD_FAILURE() << "the program did not start";
      return nullptr;
    }
    HWND dialog = WaitForDialog(process);
    if (dialog == nullptr) return nullptr;
    if (!WaitUntil([&] { return ::IsWindowVisible(::GetDlgItem(dialog, kIdSubLine)); },
                   kConnectLimit)) {
      ADD_FAILURE() << "no version lines";
      return nullptr;
    }
    EXPECT_EQ(TextOfControl(dialog, kIdStatus), Text(kTextConnecting));
    return dialog;
  }
};

std::wstring FaultyProgram() {
  return UpdaterProcess::SystemPath(ORSA_FAULTY_UPDATER_EXE);
}

TEST_F(SilentSub, WindowAnswersAndEndsAtOnceOnEscape) {
  UpdaterProcess process(L"--silence sub:mode", UpdaterProcess::StandardHandles::kPiped,
                         FaultyProgram());
  HWND dialog = StartChecking(process);
  ASSERT_NE(dialog, nullptr);
  DWORD_PTR unused = 0;
  EXPECT_TRUE(::SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kReplyMillis, &unused))
      << "the window does not answer while the device is silent";
  ASSERT_TRUE(PressKey(dialog, VK_ESCAPE)) << "nothing in the window has the keyboard focus";
  const auto status = process.WaitForExit(kPromptExitLimit);
  ASSERT_TRUE(status.has_value()) << "the window did not end at once";
  EXPECT_EQ(*status, 0u);
}

TEST_F(SilentSub, ErrorBoxStaysUntilTheUserClosesIt) {
  UpdaterProcess process(L"--silence sub:mode", UpdaterProcess::StandardHandles::kPiped,
                         FaultyProgram());
  HWND dialog = StartChecking(process);
  ASSERT_NE(dialog, nullptr);
  HWND box = WaitForMessageBox(process, kConnectLimit);
  ASSERT_NE(box, nullptr) << "no message box";
  EXPECT_EQ(TextOfControl(box, kBoxTextId),
            L"No Response to Mode Confirmation or Mode Change Request. (1003)");
  ::Sleep(2000);
  EXPECT_TRUE(::IsWindow(box) && ::IsWindowVisible(box)) << "the box closed by itself";
  ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ASSERT_TRUE(WaitUntil([&] { return MessageBoxOf(process) == nullptr; }, kExitLimit));
  ::PostMessageW(dialog, WM_CLOSE, 0, 0);
  ExpectExitsWithStatusZero(process);
}

// The window on the system's own MIDI: Wine's ALSA driver reaches a device that the fake ALSA
// sequencer, preloaded into the program, hosts there. Run by the suite once for each device
// (ORSA_FAKE_ALSA_DEVICE, orsa-devsim's options) with the box the update must end in
// (ORSA_EXPECTED_BOX); without them there is nothing to run.
std::wstring EnvironmentText(const wchar_t* name) {
  wchar_t value[512] = {};
  const DWORD length = ::GetEnvironmentVariableW(name, value, std::size(value));
  return length > 0 && length < std::size(value) ? std::wstring(value, length) : std::wstring();
}

TEST_F(UpdaterWindowProcess, DISABLED_UpdateOverWineMidiEndsInItsBox) {
  const std::wstring expected = EnvironmentText(L"ORSA_EXPECTED_BOX");
  ASSERT_FALSE(EnvironmentText(L"ORSA_FAKE_ALSA_DEVICE").empty() || expected.empty())
      << "run with a device and its box";
  UpdaterProcess process(L"");
  HWND dialog = StartReady(process);
  ASSERT_NE(dialog, nullptr);
  DWORD_PTR unused = 0;
  ASSERT_TRUE(::SendMessageTimeoutW(::GetDlgItem(dialog, kIdUpdate), BM_CLICK, 0, 0,
                                    SMTO_ABORTIFHUNG, kClickReplyMillis, &unused));
  HWND box = WaitForMessageBox(process, kUpdateLimit);
  ASSERT_NE(box, nullptr) << "no message box";
  EXPECT_EQ(TextOfControl(box, kBoxTextId), expected);
  ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ASSERT_TRUE(WaitUntil([&] { return MessageBoxOf(process) == nullptr; }, kExitLimit));
  ::PostMessageW(dialog, WM_CLOSE, 0, 0);
  // Wine ends a process whose MIDI driver found a port with a fault of its own, after the
  // program has ended: the exit status is not the program's.
  EXPECT_TRUE(process.WaitForExit(kExitLimit).has_value()) << "the program did not end";
}

// Without a console the command line's texts go to the standard handles the program was given,
// else to a message box; --help ends with 0, a command line that cannot be used with the usage
// status.
struct CommandLineCase {
  const char* name;
  const wchar_t* arguments;
  DWORD status;
  const char* printed;
};

void PrintTo(const CommandLineCase& command, std::ostream* out) {
  *out << command.name;
}

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, PrintsToTheGivenHandlesAndShowsNoWindow) {
  UpdaterProcess process(GetParam().arguments);
  ASSERT_TRUE(process.Started());
  const auto status = process.WaitForExit(kExitLimit);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_EQ(*status, GetParam().status);
  EXPECT_NE(process.Output().find(GetParam().printed), std::string::npos);
}

// Lines of a message box's text that are laid out in columns with runs of spaces, which its
// proportional font does not keep aligned.
std::vector<std::string> LinesInColumns(const std::string& text) {
  std::vector<std::string> columned;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos && line.find("  ", start) != std::string::npos)
      columned.push_back(line);
  }
  return columned;
}

TEST_P(CommandLine, ShowsItsTextInABoxWithoutStandardHandles) {
  UpdaterProcess process(GetParam().arguments, UpdaterProcess::StandardHandles::kNone);
  ASSERT_TRUE(process.Started());
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] {
        box = MessageBoxOf(process);
        return box != nullptr || !process.Running();
      },
      kWindowLimit));
  ASSERT_NE(box, nullptr) << "the program ended without a box";
  const std::wstring wide = TextOfControl(box, kBoxTextId);
  std::string text;
  std::transform(wide.begin(), wide.end(), std::back_inserter(text),
                 [](wchar_t c) { return c < 0x80 ? static_cast<char>(c) : '?'; });
  EXPECT_NE(text.find(GetParam().printed), std::string::npos) << text;
  EXPECT_EQ(LinesInColumns(text), std::vector<std::string>{}) << text;

  ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  const auto status = process.WaitForExit(kExitLimit);
  ASSERT_TRUE(status.has_value()) << "the program did not end after its box";
  EXPECT_EQ(*status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLine,
    ::testing::Values(CommandLineCase{"Help", L"--help", 0, "--measure-startup"},
                      CommandLineCase{"SlashQuestionMark", L"/?", 0, "--measure-startup"},
                      CommandLineCase{"UnknownModel", L"--simulate=3", kUsageStatus, "--simulate"},
                      CommandLineCase{"UnknownOption", L"--frobnicate", kUsageStatus,
                                      "--frobnicate"}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

}  // namespace
}  // namespace orsa::testing

// The report for scripts: one JSON object a line on standard output, for every state change,
// notification that changes what the window shows, box, status and version line, listed port
// and device, and the exit status.

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "app/ORSAFirmwareUpdaterDialog.h"
#include "app/cli/JsonString.h"
#include "app/cli/Report.h"
#include "app/cli/ShownChanges.h"
#include "engine/WindowMessages.h"
#include "platform/Clock.h"
#include "platform/TextConversion.h"

namespace orsa::cli {
namespace {

const char* StateName(int32_t state) {
  switch (state) {
    case ORSAFirmwareUpdater_Dialog::kStart:
      return "start";
    case ORSAFirmwareUpdater_Dialog::kConnecting:
      return "connecting";
    case ORSAFirmwareUpdater_Dialog::kReady:
      return "ready";
    case ORSAFirmwareUpdater_Dialog::kUpdating:
      return "updating";
    case ORSAFirmwareUpdater_Dialog::kCompleted:
      return "completed";
    case ORSAFirmwareUpdater_Dialog::kClosing:
      return "closing";
    case ORSAFirmwareUpdater_Dialog::kAborted:
      return "aborted";
    default:
      return "none";
  }
}

const char* KindName(uint32_t kind) {
  static constexpr const char* kNames[] = {"error",
                                           "information",
                                           "phase",
                                           "component-progress",
                                           "current-component",
                                           "installed-version",
                                           "overall-percent",
                                           "remaining-time"};
  static_assert(std::size(kNames) == kNotifyRemainingTime + 1);
  return kind < std::size(kNames) ? kNames[kind] : "other";
}

std::string Quoted(const std::wstring& text) {
  return JsonString(platform::Utf8FromWide(text));
}

// A device version as a JSON number with two decimals, as the window shows it: 110 is 1.10.
std::string VersionNumber(const std::optional<int32_t>& version) {
  if (!version) return "null";
  char text[16];
  std::snprintf(text, sizeof text, "%d.%02d", *version / 100, *version % 100);
  return text;
}

class JsonReport final : public IReport {
 public:
  void Status(const std::wstring& text) override { Emit("status", R"("text":)" + Quoted(text)); }
  void VersionLine(const VersionLineReport& line) override {
    Emit("version", R"("component":)" + std::to_string(line.kind) + R"(,"name":)" +
                        Quoted(line.name) + R"(,"installed":)" + VersionNumber(line.installed) +
                        R"(,"new":)" + VersionNumber(line.newVersion) + R"(,"text":)" +
                        Quoted(line.text));
  }
  void Progress(const ProgressLine& line) override {
    if (!line.labelsChanged) return;
    Emit("labels", R"("elapsed":)" + Quoted(line.elapsed) + R"(,"percent":)" +
                       Quoted(line.percent) + R"(,"remaining":)" + Quoted(line.remaining));
  }
  void EndProgress() override {}
  void KeepProgress() override {}
  std::optional<std::chrono::steady_clock::time_point> Flush() override { return std::nullopt; }
  void Box(const DialogBox& box) override {
    std::string fields = R"("icon":)";
    fields += box.icon == BoxIcon::kError ? R"("error")" : R"("information")";
    if (box.code) fields += R"(,"code":)" + std::to_string(*box.code);
    Emit("box", fields + R"(,"text":)" + Quoted(box.text));
  }
  void State(int32_t state) override {
    Emit("state",
         R"("state":")" + std::string(StateName(state)) + R"(","value":)" + std::to_string(state));
  }
  void Notify(uint32_t kind, int32_t value) override {
    {
      std::lock_guard lock(mutex_);
      if (!shownChanges_.Take(kind, value)) return;
    }
    Emit("notify",
         R"("kind":")" + std::string(KindName(kind)) + R"(","value":)" + std::to_string(value));
  }
  void Note(const std::string& text) override { Emit("message", R"("text":)" + JsonString(text)); }
  void Ports(const std::vector<std::wstring>& inputs,
             const std::vector<std::wstring>& outputs) override {
    Emit("ports", R"("inputs":)" + List(inputs) + R"(,"outputs":)" + List(outputs));
  }
  void Device(const ListedDevice& device) override {
    std::string components = "[";
    for (const ListedComponent& component : device.components) {
      if (components.size() > 1) components += ',';
      components += R"({"component":)" + std::to_string(component.kind) + R"(,"name":)" +
                    Quoted(component.name) + R"(,"installed":)" +
                    VersionNumber(component.installed) + R"(,"new":)" +
                    VersionNumber(component.newVersion) + "}";
    }
    components += "]";
    const std::string model =
        device.model ? JsonString(std::string(1, *device.model)) : std::string("null");
    Emit("device", R"("number":)" + std::to_string(device.number) + R"(,"name":)" +
                       Quoted(device.name) + R"(,"input":)" + Quoted(device.input) +
                       R"(,"output":)" + Quoted(device.output) + R"(,"inUse":)" +
                       Bool(device.inUse) + R"(,"answered":)" + Bool(device.answered) +
                       R"(,"model":)" + model + R"(,"components":)" + components + R"(,"tried":)" +
                       (device.tried.empty() ? "null" : Quoted(device.tried)));
  }
  void Exit(int status) override { Emit("exit", R"("status":)" + std::to_string(status)); }

 private:
  static std::string Bool(bool value) { return value ? "true" : "false"; }
  static std::string List(const std::vector<std::wstring>& names) {
    std::string json = "[";
    for (size_t i = 0; i < names.size(); ++i) {
      if (i != 0) json += ',';
      json += Quoted(names[i]);
    }
    return json + "]";
  }
  // One line: its type, the milliseconds since the program started, and the fields of its type.
  // (The times of --trace count microseconds from a moment later, when the MIDI driver is set up.)
  void Emit(const char* type, const std::string& fields) {
    std::lock_guard lock(mutex_);
    std::printf("{\"type\":\"%s\",\"ms\":%ld,%s}\n", type,
                static_cast<long>(platform::Clock().Now()), fields.c_str());
    std::fflush(stdout);
  }

  std::mutex mutex_;
  ShownChanges shownChanges_;
};

}  // namespace

std::unique_ptr<IReport> CreateJsonReport() {
  return std::make_unique<JsonReport>();
}

}  // namespace orsa::cli

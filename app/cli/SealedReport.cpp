// A report that takes nothing after its exit line: the process may still run for a moment after
// it (its MIDI clients being closed), and a worker's last messages must not follow the exit line,
// which a script reads as the end. Nor anything once standard output has failed (a reader that
// went away, a full disk): it is given up, said once on standard error, and the run goes on to its
// end and its status without it.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/cli/Report.h"

namespace orsa::cli {
namespace {

class SealedReport final : public IReport {
 public:
  explicit SealedReport(std::unique_ptr<IReport> inner) : inner_(std::move(inner)) {}

  void Status(const std::wstring& text) override {
    Pass([&](IReport& r) { r.Status(text); });
  }
  void VersionLine(const VersionLineReport& line) override {
    Pass([&](IReport& r) { r.VersionLine(line); });
  }
  void Progress(const ProgressLine& line) override {
    Pass([&](IReport& r) { r.Progress(line); });
  }
  void EndProgress() override {
    Pass([&](IReport& r) { r.EndProgress(); });
  }
  void KeepProgress() override {
    Pass([&](IReport& r) { r.KeepProgress(); });
  }
  std::optional<std::chrono::steady_clock::time_point> Flush() override {
    std::optional<std::chrono::steady_clock::time_point> next;
    Pass([&](IReport& r) { next = r.Flush(); });
    return next;
  }
  void Box(const DialogBox& box) override {
    Pass([&](IReport& r) { r.Box(box); });
  }
  void State(int32_t state) override {
    Pass([&](IReport& r) { r.State(state); });
  }
  void Notify(uint32_t kind, int32_t value) override {
    Pass([&](IReport& r) { r.Notify(kind, value); });
  }
  void Note(const std::string& text) override {
    Pass([&](IReport& r) { r.Note(text); });
  }
  void Ports(const std::vector<std::wstring>& inputs,
             const std::vector<std::wstring>& outputs) override {
    Pass([&](IReport& r) { r.Ports(inputs, outputs); });
  }
  void Device(const ListedDevice& device) override {
    Pass([&](IReport& r) { r.Device(device); });
  }
  void Exit(int status) override {
    Pass([&](IReport& r) { r.Exit(status); });
    std::lock_guard lock(mutex_);
    sealed_ = true;
  }

 private:
  // The lock is held through the call, so that nothing slips in behind the exit line.
  template <typename Call>
  void Pass(const Call& call) {
    std::lock_guard lock(mutex_);
    if (sealed_ || givenUp_) return;
    errno = 0;
    call(*inner_);
    if (!std::ferror(stdout)) return;
    givenUp_ = true;
    const int reason = errno;
    std::fprintf(stderr,
                 "orsa-updater-cli: standard output cannot be written (%s); the run goes on "
                 "without it.\n",
                 reason != 0 ? std::strerror(reason) : "a write failed");
    std::fflush(stderr);
  }

  std::unique_ptr<IReport> inner_;
  std::mutex mutex_;
  bool sealed_ = false;
  bool givenUp_ = false;
};

}  // namespace

std::unique_ptr<IReport> SealedAtExit(std::unique_ptr<IReport> report) {
  return std::make_unique<SealedReport>(std::move(report));
}

}  // namespace orsa::cli

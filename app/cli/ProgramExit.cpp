#include "app/cli/ProgramExit.h"

#include <chrono>
#include <cstdio>

#include "app/ProcessEnd.h"

namespace orsa::cli {
namespace {

// Closing the window takes milliseconds unless a worker is stuck inside the MIDI system.
constexpr std::chrono::seconds kClosingGrace{3};

// The path that ends the process does so within its deadlines.
[[noreturn]] void LeaveTheEndToTheOtherPath() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

ProgramExit::ProgramExit(IReport& report) : report_(report) {}

ProgramExit::~ProgramExit() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  claimed_.notify_all();
  if (graceWatch_.joinable()) graceWatch_.join();
}

void ProgramExit::BeforeExitLine(std::function<int(int)> hook) {
  beforeExitLine_ = std::move(hook);
}

void ProgramExit::StartGrace(int status) {
  std::lock_guard lock(mutex_);
  if (ending_ || graceWatch_.joinable()) return;
  graceWatch_ = std::thread([this, status]() mutable {
    {
      std::unique_lock lock(mutex_);
      if (claimed_.wait_for(lock, kClosingGrace, [this] { return ending_; })) return;
    }
    if (!Claim()) return;
    Finish(status, ExitLine::kWritten);
    EndProcessNow(status);
  });
}

int ProgramExit::Orderly(int status, ExitLine line) {
  if (!Claim()) LeaveTheEndToTheOtherPath();
  if (!Finish(status, line)) EndProcessNow(status);
  return status;
}

void ProgramExit::Immediate(int status, const std::string& note) {
  if (!Claim()) return;
  report_.Note(note);
  Finish(status, ExitLine::kWritten);
  EndProcessNow(status);
}

bool ProgramExit::Claim() {
  {
    std::lock_guard lock(mutex_);
    if (ending_) return false;
    ending_ = true;
  }
  claimed_.notify_all();
  return true;
}

bool ProgramExit::Finish(int& status, ExitLine line) {
  if (beforeExitLine_) status = beforeExitLine_(status);
  if (line == ExitLine::kWritten) report_.Exit(status);
  std::fflush(nullptr);
  return CloseMidiClientsForExit();
}

}  // namespace orsa::cli

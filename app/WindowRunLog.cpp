#include "app/WindowRunLog.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "ProjectVersion.h"
#include "app/RunLogs.h"
#include "platform/midi/MidiDriver.h"
#include "protocol/BulkDump.h"

namespace orsa {
namespace {

constexpr char kProgram[] = "orsa-updater";

}  // namespace

std::shared_ptr<SessionRecorder> StartRunLog(char model) {
  std::string error;
  RunLog log = CreateRunLog(kProgram, error);
  if (!log.file) {
    std::fprintf(stderr, "%s: no session log is kept: %s\n", kProgram, error.c_str());
    return nullptr;
  }
  const platform::session::SessionHeader header{
      std::string(kProgram) + " " + kProjectVersion,
      model == '\0' ? std::string() : std::string(1, model)};
  SessionRecorder::Writers writers;
  writers.push_back(std::make_unique<platform::session::SessionWriter>(
      std::move(log.file), header, false, &protocol::BulkDumpBlockNumber));
  writers.back()->SetName("the session log " + log.path.string());
  // The log's trouble only warns: the window goes on.
  auto recorder = std::make_shared<SessionRecorder>(
      platform::midi::CurrentDriver(), std::move(writers), &std::chrono::steady_clock::now,
      [](const platform::session::SessionWriter& writer, platform::session::WriterTrouble trouble,
         const std::string& reason) {
        if (trouble == platform::session::WriterTrouble::kWriteFailed)
          std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgram, writer.Name().c_str(),
                       reason.c_str());
      });
  platform::midi::SetDriver(recorder);
  return recorder;
}

}  // namespace orsa

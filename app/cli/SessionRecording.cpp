#include "app/cli/SessionRecording.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "ProjectVersion.h"
#include "app/RunLogs.h"
#include "app/cli/Session.h"
#include "protocol/BulkDump.h"

namespace orsa::cli {

namespace ps = platform::session;

namespace {

constexpr char kProgram[] = "orsa-updater-cli";
constexpr char kTraceName[] = "the trace on standard error";
// Room for the longest line with its break, so that each reaches standard error whole.
constexpr size_t kTraceBuffer = ps::kMaxLineLength + 2;

// Standard error for the trace, through a stream of its own whose buffer holds a whole line: the
// writer flushes after each, so that every line goes out in one write and the report's lines on
// standard output, which may share its pipe, never land inside one. Null when it cannot be had.
ps::FilePtr TraceStream() {
#ifdef _WIN32
  const int copy = _dup(_fileno(stderr));
  std::FILE* stream = copy < 0 ? nullptr : _fdopen(copy, "w");
  if (copy >= 0 && stream == nullptr) _close(copy);
#else
  const int copy = ::dup(STDERR_FILENO);
  std::FILE* stream = copy < 0 ? nullptr : ::fdopen(copy, "w");
  if (copy >= 0 && stream == nullptr) ::close(copy);
#endif
  if (stream != nullptr) std::setvbuf(stream, nullptr, _IOFBF, kTraceBuffer);
  return ps::FilePtr(stream);
}

}  // namespace

bool EndsInError(int status) {
  return status != kStatusDone && status != kStatusUsage && status != kStatusDeviceInUse &&
         status != kStatusUpdateAvailable;
}

bool SessionRecording::OpenRecord(const Options& options, std::string& error) {
  if (!options.record) return true;
  recordPath_ = *options.record;
  record_ = ps::CreatePrivateFile(*options.record, error);
  return record_ != nullptr;
}

void SessionRecording::OpenRunLog() {
  std::string error;
  RunLog log = CreateRunLog(kProgram, error);
  if (!log.file) {
    std::fprintf(stderr, "%s: no session log is kept: %s\n", kProgram, error.c_str());
    return;
  }
  runLog_ = std::move(log.path);
  runLogFile_ = std::move(log.file);
}

std::shared_ptr<platform::midi::IMidiDriver> SessionRecording::Wrap(
    std::shared_ptr<platform::midi::IMidiDriver> driver, const Options& options, char model,
    Say say, Say sayBeside) {
  const ps::SessionHeader header{std::string(kProgram) + " " + kProjectVersion,
                                 model == '\0' ? std::string() : std::string(1, model)};
  SessionRecorder::Writers writers;
  const auto add = [&](std::unique_ptr<ps::SessionWriter> writer, std::string name) {
    writer->SetName(std::move(name));
    writers.push_back(std::move(writer));
  };
  if (options.trace) {
    if (ps::FilePtr trace = TraceStream())
      add(std::make_unique<ps::SessionWriter>(std::move(trace), header), kTraceName);
    else
      add(std::make_unique<ps::SessionWriter>(stderr, header), kTraceName);
  }
  if (record_) {
    add(std::make_unique<ps::SessionWriter>(std::move(record_), header, options.recordFull,
                                            &protocol::BulkDumpBlockNumber),
        recordName_ = "the recording " + recordPath_.string());
  }
  if (runLogFile_) {
    add(std::make_unique<ps::SessionWriter>(std::move(runLogFile_), header, false,
                                            &protocol::BulkDumpBlockNumber),
        "the session log " + runLog_.string());
  }
  if (writers.empty()) return driver;
  say_ = std::move(say);
  sayBeside_ = std::move(sayBeside);
  recorder_ = std::make_shared<SessionRecorder>(
      std::move(driver), std::move(writers), &std::chrono::steady_clock::now,
      [say = say_, beside = sayBeside_](const ps::SessionWriter& writer, ps::WriterTrouble trouble,
                                        const std::string& reason) {
        const Say& to = writer.Name() == kTraceName ? beside : say;
        if (trouble == ps::WriterTrouble::kWriteFailed)
          to("Cannot write " + writer.Name() + ": " + reason + ".");
        else
          to("Events are dropped from " + writer.Name() + ": it is not written fast enough.");
      });
  return recorder_;
}

void SessionRecording::SayOf(const std::string& writer, const std::string& text) const {
  (writer == kTraceName ? sayBeside_ : say_)(text);
}

int SessionRecording::End(int status, IReport& report) {
  // The writers are given their moment first, so that where the log is comes last before the
  // exit line, with nothing of the still running window between.
  if (recorder_) recorder_->Finish();
  const int ending = Losses(status);
  if (EndsInError(ending) && !runLog_.empty())
    report.Note("The session log is in " + runLog_.string());
  return ending;
}

int SessionRecording::Losses(int status) const {
  if (!recorder_) return status;
  bool recordWhole = true;
  for (const SessionRecorder::WriterOutcome& writer : recorder_->Outcomes()) {
    if (writer.dropped > 0)
      SayOf(writer.name, std::to_string(writer.dropped) + " events were dropped from " +
                             writer.name + ", which is not written fast enough; it says where.");
    if (!writer.complete)
      SayOf(writer.name, "Not all of " + writer.name + " was written: its writing is held up.");
    const bool whole = writer.dropped == 0 && writer.complete && writer.failure.empty();
    if (writer.name == recordName_) recordWhole = recordWhole && whole;
  }
  const bool didAllAsked = status == kStatusDone || status == kStatusUpdateAvailable;
  return didAllAsked && !recordWhole ? kStatusError : status;
}

}  // namespace orsa::cli

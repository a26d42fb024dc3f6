// The updater in a web page. The page (page.js) starts it once it holds the browser's lock of the
// application and MIDI access with System Exclusive; each run of the window is one call of
// orsa_web_run, so that after an error the page can offer a clean run again without a reload.

#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ProjectVersion.h"
#include "app/ORSAFirmwareUpdaterApp.h"
#include "app/SessionRecorder.h"
#include "app/web/WindowLoop.h"
#include "platform/midi/MidiDriver.h"
#include "platform/midi/webmidi/WebMidiDriver.h"
#include "protocol/BulkDump.h"

namespace {

constexpr char kProgram[] = "orsa-updater-web";

// The session of the current run, kept in memory for the page to offer as a download.
struct Recording {
  char* text = nullptr;
  size_t length = 0;
  std::FILE* file = nullptr;
  std::shared_ptr<orsa::SessionRecorder> recorder;
};
Recording recording;

void StartRecording(const std::shared_ptr<orsa::platform::midi::IMidiDriver>& driver) {
  recording.recorder.reset();
  if (recording.file != nullptr) std::fclose(recording.file);
  std::free(recording.text);
  recording = {};
  recording.file = open_memstream(&recording.text, &recording.length);
  if (recording.file == nullptr) {
    orsa::platform::midi::SetDriver(driver);
    return;
  }
  orsa::SessionRecorder::Writers writers;
  writers.push_back(std::make_unique<orsa::platform::session::SessionWriter>(
      recording.file,
      orsa::platform::session::SessionHeader{std::string(kProgram) + " " + orsa::kProjectVersion},
      false, &orsa::protocol::BulkDumpBlockNumber));
  recording.recorder = std::make_shared<orsa::SessionRecorder>(driver, std::move(writers));
  orsa::platform::midi::SetDriver(recording.recorder);
}

}  // namespace

extern "C" {

// Runs the window once, to its end.
EMSCRIPTEN_KEEPALIVE void orsa_web_run() {
  static const std::shared_ptr<orsa::platform::midi::IMidiDriver> browser =
      orsa::platform::midi::CreateWebMidiDriver();
  StartRecording(browser);
  {
    orsa::CORSAFirmwareUpdaterApp app;
    app.InitInstance([] { orsa::web::RunWindow(); });
    app.ExitInstance();
  }
  if (recording.recorder) recording.recorder->Finish();
}

// The last run's session recording so far: its text, and through orsa_web_recording_length its
// length.
EMSCRIPTEN_KEEPALIVE const char* orsa_web_recording() {
  if (recording.file != nullptr) std::fflush(recording.file);
  return recording.text != nullptr ? recording.text : "";
}

EMSCRIPTEN_KEEPALIVE size_t orsa_web_recording_length() {
  if (recording.file != nullptr) std::fflush(recording.file);
  return recording.length;
}
}

int main() {
  // The page calls orsa_web_run; the runtime stays for it.
  return 0;
}

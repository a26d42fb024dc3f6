#pragma once
// Where the terminal front end says what happens: as text for a person, or as one JSON object a
// line for a script. Every call comes from the window's thread, except Note and Exit, which may
// also come from a thread that ends the program (the interrupt watcher, the closing grace).

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/UpdaterView.h"

namespace orsa::cli {

// What the window shows while updating, in one line.
struct ProgressLine {
  std::wstring component;  // label of the component being written; empty between components
  int32_t position = 0;    // its progress bar, 0 to 100
  std::wstring elapsed, percent, remaining;
  bool labelsChanged = false;  // the timer refreshed the labels since the last line
};

// A version line as the window shows it, and what it says as numbers.
struct VersionLineReport {
  int32_t kind = 0;   // 0 Main, 1 DSP, 2 Sub
  std::wstring name;  // the component's label, e.g. "Main"
  std::wstring text;
  // Device versions in hundredths (110 is v1.10); none when not known.
  std::optional<int32_t> installed;
  std::optional<int32_t> newVersion;
};

// One unit of the device list, as --list-devices shows it.
struct ListedComponent {
  int32_t kind = 0;   // 0 Main, 1 DSP, 2 Sub
  std::wstring name;  // the component's label, e.g. "Main"
  // Versions in hundredths (110 is v1.10); none when not known.
  std::optional<int32_t> installed;
  std::optional<int32_t> newVersion;
};

struct ListedDevice {
  size_t number = 0;  // from 1, what --device takes
  std::wstring name;
  std::wstring input, output;  // the MIDI system's full port names
  // Another updater holds the unit: it was not read.
  bool inUse = false;
  // The unit gave its heartbeat; `model` and `components` are known.
  bool answered = false;
  std::optional<char> model;                // '1' or '2'
  std::vector<ListedComponent> components;  // Main first
  // When the unit was not read (or not wholly): what was tried.
  std::wstring tried;
};

class IReport {
 public:
  virtual ~IReport() = default;
  virtual void Status(const std::wstring& text) = 0;
  virtual void VersionLine(const VersionLineReport& line) = 0;
  virtual void Progress(const ProgressLine& line) = 0;
  // The progress line is no longer shown.
  virtual void EndProgress() = 0;
  // The progress line stays shown as it is, and what is written next begins on a line of its
  // own; a later Progress starts a new one.
  virtual void KeepProgress() = 0;
  // Draws what Progress held back to keep the redraw rate down, once it is due; returns when to
  // call again for what is still held back, none when nothing is.
  virtual std::optional<std::chrono::steady_clock::time_point> Flush() = 0;
  virtual void Box(const DialogBox& box) = 0;
  virtual void State(int32_t state) = 0;
  virtual void Notify(uint32_t kind, int32_t value) = 0;
  // A remark of the front end's own.
  virtual void Note(const std::string& text) = 0;
  virtual void Ports(const std::vector<std::wstring>& inputs,
                     const std::vector<std::wstring>& outputs) = 0;
  virtual void Device(const ListedDevice& device) = 0;
  virtual void Exit(int status) = 0;
};

// `terminal`: standard output is a terminal, so the progress line is redrawn in place.
std::unique_ptr<IReport> CreateTextReport(bool terminal);
std::unique_ptr<IReport> CreateJsonReport();
// Passes everything on to `report` up to and including the exit line, and nothing after it.
std::unique_ptr<IReport> SealedAtExit(std::unique_ptr<IReport> report);

}  // namespace orsa::cli

#include "app/cli/TerminalView.h"

#include "app/StatusTexts.h"
#include "engine/FirmwareImageTable.h"
#include "engine/UpdateEngine.h"

namespace orsa::cli {
namespace {

bool IsTimeLabel(int32_t id) {
  return id == kIdElapsed || id == kIdPercent || id == kIdRemaining;
}

}  // namespace

std::wstring ComponentLabel(const std::wstring& line) {
  std::wstring label = line.substr(0, line.find(L':'));
  while (!label.empty() && label.back() == L' ') label.pop_back();
  return label;
}

std::optional<int32_t> ShownVersion(int32_t version) {
  if (version < 0 || !VersionKnown(version)) return std::nullopt;
  return version;
}

int32_t TerminalView::VersionLineKind(int32_t id) {
  for (int32_t kind = 0; kind < static_cast<int32_t>(std::size(kVersionLineIds)); ++kind)
    if (kVersionLineIds[kind] == id) return kind;
  return -1;
}

void TerminalView::SetText(int32_t id, const std::wstring& text) {
  Control& control = controls_[id];
  const bool changed = control.text != text;
  control.text = text;
  const int32_t kind = VersionLineKind(id);
  if (kind >= 0 && changed) {
    control.installed = InstalledVersion(kind);
    const FirmwareImage* image = FirmwareImageTable().FindImage(kind);
    control.newVersion = image != nullptr ? ShownVersion(image->version) : std::nullopt;
  }
  if (!changed || !control.shown) return;
  if (id == kIdStatus) report_.Status(text);
  if (kind >= 0) ReportVersionLine(kind, control);
  if (IsTimeLabel(id)) labelsChanged_ = true;
}

std::optional<int32_t> TerminalView::InstalledVersion(int32_t kind) const {
  if (installedVersionAtHand_) return ShownVersion(*installedVersionAtHand_);
  // Read only between workers, when the window writes the lines from it.
  for (const ComponentVersion& entry : GetUpdateEngine().installedFirmwareList)
    if (entry.kind == kind) return ShownVersion(entry.version);
  return std::nullopt;
}

void TerminalView::ReportVersionLine(int32_t kind, const Control& control) {
  report_.VersionLine(VersionLineReport{kind, ComponentLabel(control.text), control.text,
                                        control.installed, control.newVersion});
}

void TerminalView::AfterMessage() {
  if (!labelsChanged_) return;
  labelsChanged_ = false;
  if (Updating()) ReportProgress(true);
}

void TerminalView::Show(int32_t id, bool shown) {
  Control& control = controls_[id];
  if (control.shown == shown) return;
  control.shown = shown;
  if (const int32_t kind = VersionLineKind(id); kind >= 0 && shown)
    ReportVersionLine(kind, control);
  if (id == kIdElapsed) {
    if (shown) {
      ReportProgress(false);
    } else {
      report_.EndProgress();
    }
  }
}

void TerminalView::SetBold(int32_t id, bool bold) {
  Control& control = controls_[id];
  if (control.bold == bold) return;
  control.bold = bold;
  if (VersionLineKind(id) >= 0 && Updating()) ReportProgress(false);
}

void TerminalView::SetProgress(int32_t position) {
  if (position_ == position) return;
  position_ = position;
  if (Updating()) ReportProgress(false);
}

void TerminalView::ShowBox(const DialogBox& box) {
  AfterMessage();
  if (onBox) {
    onBox(box);
  } else {
    report_.Box(box);
  }
}

void TerminalView::ReportProgress(bool labelsChanged) {
  ProgressLine line;
  for (int32_t id : kVersionLineIds)
    if (controls_[id].bold) line.component = ComponentLabel(controls_[id].text);
  line.position = position_;
  line.elapsed = controls_[kIdElapsed].text;
  line.percent = controls_[kIdPercent].text;
  line.remaining = controls_[kIdRemaining].text;
  line.labelsChanged = labelsChanged;
  report_.Progress(line);
}

}  // namespace orsa::cli

// Writes the updater window's dialog template (resources/DialogTemplate.h) as resource script in
// UTF-8, so that the Qt window and the Windows resource have one source: the indicator bitmap's
// resource, and the DIALOGEX in a Japanese language block. Runs on the build host:
// WriteDialogTemplate <bitmap file> <bitmap.rc> <dialog.rc>
#include <cstdio>
#include <fstream>
#include <string>

#include "resources/DialogTemplate.h"
#include "resources/windows/ResourceScriptText.h"

namespace {

using namespace orsa::resources;

std::string Numbers(const DialogRect& rect) {
  return std::to_string(rect.x) + ", " + std::to_string(rect.y) + ", " +
         std::to_string(rect.width) + ", " + std::to_string(rect.height);
}

// The buttons carry the dialog manager's own command ids, IDOK and IDCANCEL.
std::string ButtonId(int32_t id) {
  if (id == kIdUpdate) return "IDOK";
  if (id == kIdCancel) return "IDCANCEL";
  return std::to_string(id);
}

const char* StaticStatement(TextAlign align) {
  switch (align) {
    case TextAlign::kCentre:
      return "CTEXT";
    case TextAlign::kRight:
      return "RTEXT";
    case TextAlign::kLeft:
      break;
  }
  return "LTEXT";
}

std::string ControlStatement(const ControlTemplate& control) {
  const std::string text = Quoted(control.text);
  const std::string id = std::to_string(control.id);
  const std::string rect = Numbers(control.rect);
  switch (control.kind) {
    case ControlKind::kPushButton:
      return "PUSHBUTTON " + text + ", " + ButtonId(control.id) + ", " + rect;
    case ControlKind::kStatic:
      return std::string(StaticStatement(control.align)) + " " + text + ", " + id + ", " + rect +
             (control.wordEllipsis ? ", SS_WORDELLIPSIS" : "");
    case ControlKind::kProgressBar:
      return "CONTROL " + text + ", " + id + ", \"msctls_progress32\", WS_BORDER | PBS_SMOOTH, " +
             rect;
    case ControlKind::kGroupBox:
      return "GROUPBOX " + text + ", " + id + ", " + rect;
    case ControlKind::kBitmap:
      return "CONTROL " + std::to_string(kIndicatorBitmapId) + ", " + id +
             ", \"Static\", SS_BITMAP | SS_REALSIZEIMAGE, " + rect;
  }
  return {};
}

void WriteDialog(std::ostream& out) {
  out << "LANGUAGE LANG_JAPANESE, SUBLANG_DEFAULT\n\n"
      << kDialogTemplateId << " DIALOGEX " << Numbers(kDialogSize) << "\n"
      << "STYLE DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_VISIBLE | WS_CAPTION | "
         "WS_SYSMENU\n"
      << "CAPTION " << Quoted(kDialogCaption) << "\n"
      << "FONT " << kDialogFontPoints << ", " << Quoted(kDialogFontFace)
      << ", 0, 0, 0x80  // Japanese character set\n"
      << "BEGIN\n";
  for (const ControlTemplate& control : kControls) out << "  " << ControlStatement(control) << "\n";
  out << "END\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <bitmap file> <bitmap.rc> <dialog.rc>\n", argv[0]);
    return 2;
  }
  std::ofstream bitmap(argv[2], std::ios::binary);
  bitmap << kIndicatorBitmapId << " BITMAP \"" << argv[1] << "\"\n";
  std::ofstream dialog(argv[3], std::ios::binary);
  WriteDialog(dialog);
  bitmap.close();
  dialog.close();
  return bitmap && dialog ? 0 : 1;
}

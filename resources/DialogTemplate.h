#pragma once
// The updater window's dialog template: its size, caption and font, and its controls in dialog
// units, with each control's id, kind, alignment and initial text, in template order. The Qt
// window lays itself out from this table; the Windows build writes it into the resource script
// (windows/WriteDialogTemplate.cpp).

#include <array>
#include <cstdint>

namespace orsa::resources {

// Controls of the dialog template.
inline constexpr int32_t kIdUpdate = 1;  // IDOK, labelled "Update"
inline constexpr int32_t kIdCancel = 2;  // IDCANCEL, hidden; also Escape and the Close item
inline constexpr int32_t kIdStatus = 1007;
inline constexpr int32_t kIdProgress = 1010;
inline constexpr int32_t kIdMainLine = 1015;
inline constexpr int32_t kIdDspLine = 1016;
inline constexpr int32_t kIdSubLine = 1017;
inline constexpr int32_t kIdSubIndicator = 1018;
inline constexpr int32_t kIdDspIndicator = 1019;
inline constexpr int32_t kIdMainIndicator = 1020;
inline constexpr int32_t kIdVersionCaption = 1021;
inline constexpr int32_t kIdElapsed = 1022;
inline constexpr int32_t kIdPercent = 1023;
inline constexpr int32_t kIdRemaining = 1024;
// The frame around the version lines has no id of its own.
inline constexpr int32_t kIdGroupBox = -1;

struct DialogRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

enum class ControlKind { kPushButton, kStatic, kProgressBar, kGroupBox, kBitmap };

enum class TextAlign { kLeft, kCentre, kRight };

struct ControlTemplate {
  int32_t id;
  ControlKind kind;
  DialogRect rect;
  const wchar_t* text;
  TextAlign align = TextAlign::kLeft;
  // A text too long for the control ends in "..." after the last word that fits.
  bool wordEllipsis = false;
};

inline constexpr int kDialogTemplateId = 140;
// The indicator every bitmap control shows.
inline constexpr int kIndicatorBitmapId = 153;
inline constexpr DialogRect kDialogSize{0, 0, 220, 136};
inline constexpr wchar_t kDialogCaption[] = L"ORSA Kestrel Updater";
inline constexpr wchar_t kDialogFontFace[] = L"Meiryo UI";
inline constexpr int kDialogFontPoints = 9;
// The progress bar's range, the control's default: percent of the component being written.
inline constexpr int kProgressMinimum = 0;
inline constexpr int kProgressMaximum = 100;

// "スタティック", the placeholder text of the template's static controls.
inline constexpr wchar_t kStaticPlaceholder[] = L"\u30B9\u30BF\u30C6\u30A3\u30C3\u30AF";

inline constexpr std::array<ControlTemplate, 15> kControls{{
    {kIdUpdate, ControlKind::kPushButton, {154, 114, 50, 14}, L"OK"},
    {kIdStatus, ControlKind::kStatic, {16, 9, 196, 8}, kStaticPlaceholder},
    {kIdProgress, ControlKind::kProgressBar, {16, 24, 188, 6}, L""},
    {kIdCancel, ControlKind::kPushButton, {97, 114, 50, 14}, L"Cancel"},
    {kIdGroupBox, ControlKind::kGroupBox, {41, 55, 138, 51}, L""},
    {kIdVersionCaption, ControlKind::kStatic, {45, 49, 48, 8}, L"Version"},
    {kIdMainLine, ControlKind::kStatic, {71, 64, 99, 8}, kStaticPlaceholder},
    {kIdDspLine, ControlKind::kStatic, {71, 78, 98, 8}, kStaticPlaceholder},
    {kIdSubLine, ControlKind::kStatic, {71, 92, 96, 8}, kStaticPlaceholder},
    {kIdSubIndicator, ControlKind::kBitmap, {52, 93, 4, 7}, L""},
    {kIdDspIndicator, ControlKind::kBitmap, {52, 79, 4, 7}, L""},
    {kIdMainIndicator, ControlKind::kBitmap, {52, 65, 4, 7}, L""},
    {kIdElapsed, ControlKind::kStatic, {16, 34, 77, 8}, L"Elapsed:", TextAlign::kLeft, true},
    {kIdPercent, ControlKind::kStatic, {93, 34, 34, 8}, L"%", TextAlign::kCentre},
    {kIdRemaining, ControlKind::kStatic, {127, 34, 77, 8}, L"Remaining:", TextAlign::kRight, true},
}};

}  // namespace orsa::resources

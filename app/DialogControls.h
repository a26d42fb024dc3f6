#pragma once
// The updater window's controls by id, the messages its front ends deliver to it besides the
// posted ones, and the string-table texts it shows by itself.

#include <cstdint>

namespace orsa {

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

// Version line and indicator of each component kind (Main, DSP, Sub).
inline constexpr int32_t kVersionLineIds[] = {kIdMainLine, kIdDspLine, kIdSubLine};
inline constexpr int32_t kIndicatorIds[] = {kIdMainIndicator, kIdDspIndicator, kIdSubIndicator};
inline constexpr int32_t kTimeLabelIds[] = {kIdElapsed, kIdPercent, kIdRemaining};

// A button press (wparam: the button's id) and a timer tick (wparam: the timer's id).
inline constexpr uint32_t kWmCommand = 0x0111;
inline constexpr uint32_t kWmTimer = 0x0113;

// Texts the window shows.
inline constexpr uint32_t kTextConnectTo = 159;
inline constexpr uint32_t kTextConnecting = 160;
inline constexpr uint32_t kTextReady = 161;
inline constexpr uint32_t kTextConfirming = 162;
inline constexpr uint32_t kTextCompletedStatus = 163;
inline constexpr uint32_t kTextRebooting = 164;
inline constexpr uint32_t kTextErasing = 165;
inline constexpr uint32_t kTextWriting = 166;
inline constexpr uint32_t kTextUpdateButton = 169;
inline constexpr uint32_t kTextVersionCaption = 170;
inline constexpr uint32_t kTextCompletedBox = 171;
inline constexpr uint32_t kTextUpToDate = 184;
inline constexpr uint32_t kTextTrialProduct = 185;
inline constexpr uint32_t kTextAborted = 186;

}  // namespace orsa

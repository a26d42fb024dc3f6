#pragma once
// The updater window's controls by id, the messages its front ends deliver to it besides the
// posted ones, and the string-table texts it shows by itself.

#include <cstdint>

#include "resources/DialogTemplate.h"

namespace orsa {

// Controls of the dialog template, by id.
using resources::kIdCancel;
using resources::kIdDspIndicator;
using resources::kIdDspLine;
using resources::kIdElapsed;
using resources::kIdMainIndicator;
using resources::kIdMainLine;
using resources::kIdPercent;
using resources::kIdProgress;
using resources::kIdRemaining;
using resources::kIdStatus;
using resources::kIdSubIndicator;
using resources::kIdSubLine;
using resources::kIdUpdate;
using resources::kIdVersionCaption;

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

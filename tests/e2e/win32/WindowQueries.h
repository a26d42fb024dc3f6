#pragma once
// Looking at another process's windows from a test: its top-level windows, their texts, the
// keyboard focus, and bounded waits for a condition on them.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/win32/WindowsApi.h"

namespace orsa::testing {

// The visible top-level windows of process `processId`; of every process when it is 0.
std::vector<HWND> VisibleTopLevelWindows(DWORD processId);
// The visible top-level windows of process `processId` (0: any) with this title.
std::vector<HWND> WindowsTitled(DWORD processId, const std::wstring& title);

// The window's text through WM_GETTEXT, given up on after a second when its thread is busy.
std::wstring TextOf(HWND window);
std::wstring ClassOf(HWND window);
// The window that has the keyboard focus in the thread of `window`, to which the keys the user
// presses go; null when none has.
HWND KeyboardFocusOf(HWND window);

// Tests `condition` every 20 ms until it holds or `limit` has passed; true when it held.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

}  // namespace orsa::testing

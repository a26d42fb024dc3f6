#include "tests/e2e/win32/WindowQueries.h"

#include <thread>

namespace orsa::testing {
namespace {

constexpr UINT kTextReplyMillis = 1000;
constexpr std::chrono::milliseconds kPollPeriod{20};
constexpr int kClassNameLength = 256;

struct Search {
  DWORD processId;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectVisible(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<Search*>(data);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if ((search.processId == 0 || owner == search.processId) && ::IsWindowVisible(window))
    search.found.push_back(window);
  return TRUE;
}

}  // namespace

std::vector<HWND> VisibleTopLevelWindows(DWORD processId) {
  Search search{processId, {}};
  ::EnumWindows(CollectVisible, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<HWND> WindowsTitled(DWORD processId, const std::wstring& title) {
  std::vector<HWND> titled;
  for (HWND window : VisibleTopLevelWindows(processId))
    if (TextOf(window) == title) titled.push_back(window);
  return titled;
}

std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kTextReplyMillis,
                             &length))
    return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, kTextReplyMillis, &copied))
    return {};
  text.resize(static_cast<size_t>(copied));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[kClassNameLength] = {};
  const int length = ::GetClassNameW(window, name, kClassNameLength);
  return std::wstring(name, static_cast<size_t>(length > 0 ? length : 0));
}

HWND KeyboardFocusOf(HWND window) {
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &thread)) return nullptr;
  return thread.hwndFocus;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollPeriod);
  }
}

}  // namespace orsa::testing

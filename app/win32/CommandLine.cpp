#include "app/win32/CommandLine.h"

#include "app/win32/WindowsApi.h"
// The shell's declarations need windows.h first.
#include <shellapi.h>

#include "platform/TextConversion.h"

namespace orsa::win32 {
namespace {

// The standard handle, when the process was given one that can be written.
HANDLE WritableStandardHandle(DWORD which) {
  HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  return ::GetFileType(handle) == FILE_TYPE_UNKNOWN ? nullptr : handle;
}

void WriteAll(HANDLE handle, const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    DWORD chunk = 0;
    const auto remaining = static_cast<DWORD>(text.size() - written);
    if (!::WriteFile(handle, text.data() + written, remaining, &chunk, nullptr) || chunk == 0)
      return;
    written += chunk;
  }
}

}  // namespace

std::vector<std::string> CommandLineArguments() {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(platform::Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

bool HasStandardHandles() {
  return WritableStandardHandle(STD_OUTPUT_HANDLE) != nullptr ||
         WritableStandardHandle(STD_ERROR_HANDLE) != nullptr;
}

void ShowCommandLineTexts(const std::string& output, const std::string& errors,
                          const std::wstring& caption) {
  HANDLE out = WritableStandardHandle(STD_OUTPUT_HANDLE);
  HANDLE err = WritableStandardHandle(STD_ERROR_HANDLE);
  if (out != nullptr || err != nullptr) {
    if (!output.empty()) WriteAll(out != nullptr ? out : err, output);
    if (!errors.empty()) WriteAll(err != nullptr ? err : out, errors);
    return;
  }
  const std::string& text = errors.empty() ? output : errors;
  if (text.empty()) return;
  ::MessageBoxW(nullptr, platform::WideFromUtf8(text).c_str(), caption.c_str(),
                MB_OK | (errors.empty() ? MB_ICONINFORMATION : MB_ICONERROR));
}

}  // namespace orsa::win32

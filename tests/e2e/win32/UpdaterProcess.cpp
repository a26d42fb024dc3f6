#include "tests/e2e/win32/UpdaterProcess.h"

#include <algorithm>

namespace orsa::testing {
namespace {

// Long enough for one dialog update per wait, short enough to end a hung test quickly.
constexpr DWORD kKillWaitMillis = 5000;

}  // namespace

std::wstring UpdaterProcess::ProgramPath() {
  return SystemPath(ORSA_UPDATER_EXE);
}

std::wstring UpdaterProcess::SystemPath(std::string path) {
  // Built on a Unix host, the tests run under Wine, whose drive Z: is the host's root.
  if (!path.empty() && path.front() == '/') path = "Z:" + path;
  std::replace(path.begin(), path.end(), '/', '\\');
  return std::wstring(path.begin(), path.end());
}

UpdaterProcess::UpdaterProcess(const std::wstring& arguments, StandardHandles handles,
                               const std::wstring& program) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE write = nullptr;
  if (handles == StandardHandles::kPiped) {
    if (!::CreatePipe(&output_, &write, &inheritable, 0)) return;
    ::SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = write;
  startup.hStdError = write;
  std::wstring commandLine = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  PROCESS_INFORMATION info{};
  if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       nullptr, &startup, &info)) {
    process_ = info.hProcess;
    id_ = info.dwProcessId;
    ::CloseHandle(info.hThread);
  }
  // Only the child holds the writing end now, so reading ends when the child does.
  if (write != nullptr) ::CloseHandle(write);
}

UpdaterProcess::~UpdaterProcess() {
  if (process_ != nullptr) {
    if (Running()) {
      ::TerminateProcess(process_, 1);
      ::WaitForSingleObject(process_, kKillWaitMillis);
    }
    ::CloseHandle(process_);
  }
  if (output_ != nullptr) ::CloseHandle(output_);
}

bool UpdaterProcess::Running() const {
  return process_ != nullptr && ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> UpdaterProcess::WaitForExit(std::chrono::milliseconds limit) {
  if (process_ == nullptr) return std::nullopt;
  if (::WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD status = 0;
  if (!::GetExitCodeProcess(process_, &status)) return std::nullopt;
  return status;
}

std::string UpdaterProcess::Output() {
  std::string text;
  if (output_ == nullptr || Running()) return text;
  char buffer[4096];
  DWORD read = 0;
  while (::ReadFile(output_, buffer, sizeof buffer, &read, nullptr) && read > 0)
    text.append(buffer, read);
  return text;
}

}  // namespace orsa::testing

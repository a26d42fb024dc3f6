#pragma once
// orsa-updater.exe run as a child process under test: started with its arguments, its standard
// output and error caught in a pipe (or given none, as when started from the desktop), ended by
// force if it still runs when the test is done.

#include <chrono>
#include <optional>
#include <string>

#include "app/win32/WindowsApi.h"

namespace orsa::testing {

class UpdaterProcess {
 public:
  enum class StandardHandles { kPiped, kNone };

  // Starts `program` with `arguments`; Started() tells whether that worked.
  explicit UpdaterProcess(const std::wstring& arguments,
                          StandardHandles handles = StandardHandles::kPiped,
                          const std::wstring& program = ProgramPath());
  ~UpdaterProcess();
  UpdaterProcess(const UpdaterProcess&) = delete;
  UpdaterProcess& operator=(const UpdaterProcess&) = delete;

  bool Started() const { return process_ != nullptr; }
  DWORD Id() const { return id_; }
  bool Running() const;
  // The exit status, or none when the program has not ended within `limit`.
  std::optional<DWORD> WaitForExit(std::chrono::milliseconds limit);
  // What the program wrote to its standard output and error; call once it has ended. Empty
  // without standard handles.
  std::string Output();

  // The program under test, as a path the system can start.
  static std::wstring ProgramPath();
  // A path of the build host as the system under test names it.
  static std::wstring SystemPath(std::string path);

 private:
  HANDLE process_ = nullptr;
  HANDLE output_ = nullptr;
  DWORD id_ = 0;
};

}  // namespace orsa::testing

#include <windows.h>

#include <string>

#include "platform/DeviceLock.h"
#include "platform/TextConversion.h"

namespace orsa::platform {

// A named mutex in the session's namespace, held by having it open: a mutex that already exists
// is another holder's. Its ownership is never taken, so any thread may release it.
DeviceLock::DeviceLock(const std::wstring& identity) {
  const std::wstring name = L"Local\\" + WideFromUtf8(DeviceLockName(identity));
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) {
    failure_ = "cannot create the mutex " + DeviceLockName(identity) + ": error " +
               std::to_string(::GetLastError());
    return;
  }
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    heldElsewhere_ = true;
    ::CloseHandle(mutex);
    return;
  }
  handle_ = reinterpret_cast<intptr_t>(mutex);
}

DeviceLock::~DeviceLock() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace orsa::platform

#include <windows.h>

#include "platform/SingleInstance.h"

namespace orsa::platform {

// A named mutex with initial ownership. Kernel handles carry only 32 significant bits, so the
// handle is kept in the descriptor field through HandleToLong/LongToHandle.
SingleInstanceLock::SingleInstanceLock(const std::wstring& name) {
  HANDLE mutex = ::CreateMutexW(nullptr, TRUE, name.c_str());
  alreadyExisted_ = mutex != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS;
  // Without a mutex at all the program runs rather than refusing to start.
  acquired_ = !alreadyExisted_;
  if (mutex != nullptr) fd_ = static_cast<int>(::HandleToLong(mutex));
}

SingleInstanceLock::~SingleInstanceLock() {
  if (fd_ == -1) return;
  HANDLE mutex = ::LongToHandle(fd_);
  if (acquired_) ::ReleaseMutex(mutex);
  ::CloseHandle(mutex);
}

}  // namespace orsa::platform

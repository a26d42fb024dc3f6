#pragma once
// The lock that keeps a second instance of the program from running, named after the program's
// title. On Linux a flock on a file in the user's runtime directory.

#include <string>

namespace orsa::platform {

class SingleInstanceLock {
 public:
  // Takes the lock named `name`; Acquired() tells whether this process holds it.
  explicit SingleInstanceLock(const std::wstring& name);
  ~SingleInstanceLock();  // releases the lock
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  bool Acquired() const { return acquired_; }
  // True when another holder had the lock already (the second-instance case).
  bool AlreadyExisted() const { return alreadyExisted_; }

 private:
  int fd_ = -1;
  bool acquired_ = false;
  bool alreadyExisted_ = false;
};

}  // namespace orsa::platform

#pragma once
// A lock on one unit, so that two updaters never talk to the same unit at once. On Linux a flock
// on a file in the same private folder as the single-instance lock, on Windows a named mutex. The
// unit's identity is outside text (the MIDI system's port names): it never becomes part of a path
// or object name as it is, only through a hash.

#include <cstdint>
#include <string>

namespace orsa::platform {

class DeviceLock {
 public:
  // Takes the lock of the unit `identity` names, unless another holder has it.
  explicit DeviceLock(const std::wstring& identity);
  ~DeviceLock();  // releases the lock
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

  // Another holder, in this process or another, had the lock; this one holds nothing.
  bool HeldElsewhere() const { return heldElsewhere_; }
  // The lock could not be taken for another reason (its file cannot be opened or locked, there
  // is no private folder for it): the unit does not count as free. What failed, naming the path
  // and the system's reason; empty when the lock is held or held elsewhere.
  const std::string& Failure() const { return failure_; }

 private:
  intptr_t handle_ = -1;
  bool heldElsewhere_ = false;
  std::string failure_;
};

// The name of the lock of the unit `identity` names: a fixed prefix and a hash, in letters,
// digits and '-' alone.
std::string DeviceLockName(const std::wstring& identity);

}  // namespace orsa::platform

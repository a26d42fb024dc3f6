#include <cstdio>

#include "platform/DeviceLock.h"
#include "platform/TextConversion.h"

namespace orsa::platform {
namespace {

// 64-bit FNV-1a: two units on one bench will not share a hash.
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr uint64_t kFnvPrime = 0x100000001b3ULL;

uint64_t Fnv1a(const std::string& bytes) {
  uint64_t hash = kFnvOffset;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= kFnvPrime;
  }
  return hash;
}

}  // namespace

std::string DeviceLockName(const std::wstring& identity) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(Fnv1a(SystemTextFromWide(identity))));
  return std::string("orsa-device-") + hex;
}

}  // namespace orsa::platform

#pragma once
// Resources linked into the program: the string table by number and read-only binary resources
// (type "bin", the firmware images) by id. Binary resources are read in place.

#include <cstdint>
#include <span>
#include <string>

namespace orsa::platform {

// The string-table text with this number; empty when the table has none.
std::wstring LoadString(uint32_t id);

// The bytes of the binary resource with this id; empty when there is none.
std::span<const uint8_t> FindBinaryResource(uint16_t id);

// Another source of binary resources, for tests that need images the program does not ship.
class IBinaryResources {
 public:
  virtual ~IBinaryResources() = default;
  virtual std::span<const uint8_t> Find(uint16_t id) = 0;
};

// Installs `source` in place of the linked resources until the returned guard ends.
class ScopedBinaryResources {
 public:
  explicit ScopedBinaryResources(IBinaryResources& source);
  ~ScopedBinaryResources();
  ScopedBinaryResources(const ScopedBinaryResources&) = delete;
  ScopedBinaryResources& operator=(const ScopedBinaryResources&) = delete;

 private:
  IBinaryResources* previous_;
};

}  // namespace orsa::platform

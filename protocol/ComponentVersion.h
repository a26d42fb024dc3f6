#pragma once
// One component's firmware version and checksum, as an embedded image carries them or as the
// device reports them. The engine keeps two lists of these in descending kind order, so that the
// records of one component stand at the same position in both.

#include <cstdint>

namespace orsa {

struct ComponentVersion {
  int32_t kind = 0;
  int32_t version = 0;
  uint16_t checksum = 0;
};

}  // namespace orsa

#pragma once
// What the update run needs to know to write one component: how many image bytes it writes, how
// many whole 448-byte blocks they make, and the component's tag in every block header.

#include <cstdint>

namespace orsa {

struct ComponentDescriptor {
  int32_t imageSize = 0;
  int32_t blockCount = 0;
  uint32_t tag = 0;  // the four letters, first letter in the low byte
};

}  // namespace orsa

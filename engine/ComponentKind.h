#pragma once
// The device's firmware components. The value is the kind the engine passes around and the offset
// of the component's address (0x70 + kind) on the wire.

#include <cstdint>

namespace orsa {

enum ComponentKind : int32_t {
  kComponentMain = 0,
  kComponentDsp = 1,
  kComponentSub = 2,
};

}  // namespace orsa

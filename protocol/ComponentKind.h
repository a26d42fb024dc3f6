#pragma once
// The device's firmware components. The value is the kind the updater passes around and the
// offset of the component's address on the wire (see ComponentAddress).

#include <cstdint>

namespace orsa {

enum ComponentKind : int32_t {
  kComponentMain = 0,
  kComponentDsp = 1,
  kComponentSub = 2,
};

// Kinds run from Main up to this bound; a model has the first two or all three.
inline constexpr int32_t kComponentKinds = 3;

}  // namespace orsa

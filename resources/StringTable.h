#pragma once
// The string table's data; read it through platform::LoadString.

#include <cstdint>
#include <span>

namespace orsa::resources {

struct StringEntry {
  uint32_t id;
  const wchar_t* text;
};

// Text numbers the window and its boxes use.
inline constexpr uint32_t kApplicationTitle = 57344;

std::span<const StringEntry> Strings();
// The text with this number, or nullptr.
const wchar_t* FindString(uint32_t id);

}  // namespace orsa::resources

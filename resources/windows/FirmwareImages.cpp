#include "resources/FirmwareImages.h"

#include <windows.h>

namespace orsa::resources {

// The images are resources of type "bin" in the program's own module, read in place.
std::span<const uint8_t> FirmwareImage(uint16_t id) {
  HMODULE module = ::GetModuleHandleW(nullptr);
  HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"bin");
  if (info == nullptr) return {};
  HGLOBAL loaded = ::LoadResource(module, info);
  DWORD size = ::SizeofResource(module, info);
  const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (data == nullptr) return {};
  return {static_cast<const uint8_t*>(data), size};
}

}  // namespace orsa::resources

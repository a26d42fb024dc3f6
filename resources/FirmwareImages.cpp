#include "resources/FirmwareImages.h"

#include "resources/FirmwareImageList.h"

// The listed images are assembled into the program's read-only data with .incbin from
// ORSA_FIRMWARE_IMAGE_DIR/<id>.bin, each 16-byte aligned, with a start symbol and a 64-bit size
// symbol. The build makes this file depend on the image files.

#ifndef ORSA_FIRMWARE_IMAGE_DIR
#error "ORSA_FIRMWARE_IMAGE_DIR must name the folder of the firmware image files"
#endif

// clang-format off
#if defined(__APPLE__)
#define ORSA_IMAGE_SECTION_BEGIN ".const_data\n"
#define ORSA_IMAGE_SECTION_END ".text\n"
#define ORSA_ASM_NAME(name) "_" #name
#define ORSA_ELF_OBJECT(name)
#elif defined(__ELF__)
#define ORSA_IMAGE_SECTION_BEGIN ".pushsection .rodata.orsa_firmware, \"a\", @progbits\n"
#define ORSA_IMAGE_SECTION_END ".popsection\n"
#define ORSA_ASM_NAME(name) #name
#define ORSA_ELF_OBJECT(name)                                                  \
  ".type " ORSA_ASM_NAME(name) ", @object\n"                                   \
  ".size " ORSA_ASM_NAME(name) ", . - " ORSA_ASM_NAME(name) "\n"
#elif defined(__wasm__)
// WebAssembly objects take no expressions for a symbol's size, so the listed size is given.
#define ORSA_WASM_IMAGE_SECTIONS
#define ORSA_ASM_NAME(name) #name
#else
#error "Embedding firmware images needs an ELF, Mach-O or WebAssembly target"
#endif

// The start and the size symbol of image `id`, as the assembler spells them.
#define ORSA_IMAGE(id) ORSA_ASM_NAME(orsa_firmware_image_##id)
#define ORSA_IMAGE_SIZE(id) ORSA_ASM_NAME(orsa_firmware_image_##id##_size)

#define ORSA_EMBED_IMAGE(id)                                                   \
  extern "C" const uint8_t orsa_firmware_image_##id[];                         \
  extern "C" const uint64_t orsa_firmware_image_##id##_size;                   \
  asm(ORSA_IMAGE_SECTION_BEGIN                                                 \
      ".globl " ORSA_IMAGE(id) "\n"                                            \
      ".balign 16\n" ORSA_IMAGE(id) ":\n"                                      \
      ".incbin \"" ORSA_FIRMWARE_IMAGE_DIR "/" #id ".bin\"\n"                  \
      ".set orsa_firmware_image_length_" #id ", . - " ORSA_IMAGE(id) "\n"      \
      ORSA_ELF_OBJECT(orsa_firmware_image_##id)                                \
      ".globl " ORSA_IMAGE_SIZE(id) "\n"                                       \
      ".balign 8\n" ORSA_IMAGE_SIZE(id) ":\n"                                  \
      ".quad orsa_firmware_image_length_" #id "\n"                             \
      ORSA_IMAGE_SECTION_END)
// clang-format on

#if defined(ORSA_WASM_IMAGE_SECTIONS)
#define ORSA_EMBED_WASM_IMAGE(id, size)                      \
  extern "C" const uint8_t orsa_firmware_image_##id[];       \
  extern "C" const uint64_t orsa_firmware_image_##id##_size; \
  asm(".section .rodata.orsa_firmware_" #id ",\"\",@\n"                          \
      ".globl " ORSA_IMAGE(id) "\n"                                            \
      ".p2align 4\n" ORSA_IMAGE(id) ":\n"                                      \
      ".incbin \"" ORSA_FIRMWARE_IMAGE_DIR "/" #id ".bin\"\n"                  \
      ".size " ORSA_IMAGE(id) ", " #size "\n"                                   \
      ".section .rodata.orsa_firmware_size_" #id ",\"\",@\n"                     \
      ".globl " ORSA_IMAGE_SIZE(id) "\n"                                       \
      ".p2align 3\n" ORSA_IMAGE_SIZE(id) ":\n"                                 \
      ".int64 " #size "\n"                                                     \
      ".size " ORSA_IMAGE_SIZE(id) ", 8\n")
#define ORSA_EMBED_LISTED_IMAGE(id, size) ORSA_EMBED_WASM_IMAGE(id, size);
#else
#define ORSA_EMBED_LISTED_IMAGE(id, size) ORSA_EMBED_IMAGE(id);
#endif
ORSA_FIRMWARE_IMAGES(ORSA_EMBED_LISTED_IMAGE)

namespace orsa::resources {
namespace {

struct EmbeddedImage {
  uint16_t id;
  const uint8_t* bytes;
  const uint64_t* size;
};

#define ORSA_EMBEDDED_IMAGE(id, size) \
  EmbeddedImage{id, orsa_firmware_image_##id, &orsa_firmware_image_##id##_size},
constexpr EmbeddedImage kEmbeddedImages[] = {ORSA_FIRMWARE_IMAGES(ORSA_EMBEDDED_IMAGE)};

}  // namespace

std::span<const uint8_t> FirmwareImage(uint16_t id) {
  for (const EmbeddedImage& image : kEmbeddedImages) {
    if (image.id == id) return {image.bytes, static_cast<size_t>(*image.size)};
  }
  return {};
}

}  // namespace orsa::resources

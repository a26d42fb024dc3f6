#pragma once
// The firmware images of the connected model, copied out of the program's binary resources in the
// byte order in which they are sent, each with its version and 16-bit checksum. One process-wide
// instance: loaded on the window's thread after a connection, read by the update run afterwards.

#include <cstdint>
#include <span>
#include <vector>

#include "protocol/ComponentKind.h"

namespace orsa {

struct FirmwareImage {
  int32_t kind = 0;
  uint16_t version = 0;
  std::vector<uint8_t> bytes;
  int32_t size = 0;
  uint16_t checksum = 0;
};

class CFirmwareImageTable {
 public:
  static constexpr int32_t kNoModel = -1;

  // Replaces the entries with the images of this model character. False when an image is missing,
  // cannot be swapped or is too short for its version field; the entries loaded before the failure
  // stay and the model character keeps its previous value.
  bool LoadImages(int32_t modelCharacter);

  // The first entry of this kind, or nullptr.
  const FirmwareImage* FindImage(int32_t kind) const;

  int32_t ModelCharacter() const { return modelCharacter_; }
  const std::vector<FirmwareImage>& Images() const { return images_; }

  // Exchanges bytes 2i and 2i+1; false, changing nothing, for an odd or negative length.
  static bool SwapBytePairs(uint8_t* bytes, int32_t length);
  // The version field of a swapped image of this kind; 0 for an unknown kind or an image too short
  // to hold the field.
  static uint16_t ReadImageVersion(int32_t kind, std::span<const uint8_t> bytes);
  // The sum of the bytes modulo 65536; 0 for a length below 1.
  static uint16_t ComputeImageChecksum(const uint8_t* bytes, int32_t length);

 private:
  int32_t modelCharacter_ = kNoModel;
  std::vector<FirmwareImage> images_;
};

// The process-wide table, created empty on first use.
CFirmwareImageTable& FirmwareImageTable();
// Destroys the table; the next FirmwareImageTable() creates a fresh one. Call only after the
// workers have ended.
void DestroyFirmwareImageTable();

}  // namespace orsa

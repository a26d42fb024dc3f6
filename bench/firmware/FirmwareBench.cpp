// Throughput of the work done on a whole Main image: its checksum, and cutting it into 448-byte
// blocks packed into bulk-dump messages with their checksums, as the block sender does per block.
// Both report image bytes per second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/FirmwareImageTable.h"
#include "protocol/BulkDump.h"
#include "resources/FirmwareLayout.h"

namespace {

using orsa::protocol::kBlockHeaderSize;
using orsa::protocol::kMaxBlockData;
using orsa::protocol::kMaxBulkDumpSize;

std::vector<uint8_t> MainImage() {
  std::vector<uint8_t> image(orsa::resources::kWordImageSize);
  uint32_t state = 1;
  for (uint8_t& byte : image) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return image;
}

void BM_ComputeImageChecksum(benchmark::State& state) {
  const std::vector<uint8_t> image = MainImage();
  for (auto _ : state) {
    benchmark::DoNotOptimize(orsa::CFirmwareImageTable::ComputeImageChecksum(
        image.data(), static_cast<int32_t>(image.size())));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_ComputeImageChecksum);

void BM_PackImageIntoBulkDumps(benchmark::State& state) {
  const std::vector<uint8_t> image = MainImage();
  const uint32_t tag = orsa::protocol::TagValue("MSTR");
  std::array<uint8_t, kMaxBlockData> staging{};
  std::array<uint8_t, kBlockHeaderSize> header{};
  std::array<uint8_t, kMaxBulkDumpSize> message{};
  for (auto _ : state) {
    uint64_t sent = 0;
    for (size_t offset = 0, block = 0; offset < image.size(); offset += kMaxBlockData, ++block) {
      const uint32_t length =
          static_cast<uint32_t>(std::min<size_t>(kMaxBlockData, image.size() - offset));
      std::copy_n(image.data() + offset, length, staging.data());
      sent += orsa::protocol::BuildBulkDump(static_cast<uint16_t>(block), orsa::protocol::kBulkTag,
                                            tag, staging, length, header, message);
      benchmark::DoNotOptimize(message.data());
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sent);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_PackImageIntoBulkDumps)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

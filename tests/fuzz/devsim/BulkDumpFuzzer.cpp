// Any byte sequence through the simulator's bulk-dump decoder. Besides staying within bounds, a
// message the decoder takes must be exactly what the encoder makes of what it read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "devsim/BulkDump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orsa::devsim;
  const std::span<const uint8_t> message(data, size);
  BulkDumpDecoding decoding = DecodeBulkDump(message);
  if (decoding.error != BulkDumpError::None) return 0;

  // The device number and the two zero bytes of the header are not examined.
  const bool canonical = message[3] == 0 && message[16] == 0 && message[17] == 0;
  if (canonical) {
    const auto again = EncodeBulkDump(Layout(decoding.dump.component).tag, decoding.dump.block,
                                      decoding.dump.data);
    if (!std::equal(again.begin(), again.end(), message.begin(), message.end())) std::abort();
  }
  BulkDump dump = decoding.dump;
  if (FitBlock(dump) == BulkDumpError::None &&
      dump.data.size() != BlockLength(dump.component, dump.block)) {
    std::abort();
  }
  return 0;
}

// The simulator's own share of an update: what one bulk dump costs the device (decode, write,
// acknowledgement, transcript), and the bulk-dump decoder alone.

#include <benchmark/benchmark.h>

#include "devsim/BulkDump.h"
#include "devsim/DeviceModel.h"
#include "platform/VirtualClock.h"

namespace {

using namespace orsa::devsim;

class DiscardingPorts final : public IDevicePorts {
 public:
  void Publish(const PortNames&, Receiver receiver) override { receiver_ = std::move(receiver); }
  void Withdraw() override { receiver_ = nullptr; }
  void Send(const std::vector<uint8_t>& message) override {
    benchmark::DoNotOptimize(message.data());
  }
  void FromHost(const std::vector<uint8_t>& message) { receiver_(message); }

 private:
  Receiver receiver_;
};

std::vector<std::vector<uint8_t>> MainBlocks() {
  std::vector<std::vector<uint8_t>> blocks;
  for (uint32_t block = 0; block < BlockCount(Component::Main); ++block) {
    blocks.push_back(EncodeBulkDump(
        "MSTR", block,
        std::vector<uint8_t>(BlockLength(Component::Main, block), static_cast<uint8_t>(block))));
  }
  return blocks;
}

void BM_DeviceTakesOneBlock(benchmark::State& state) {
  orsa::platform::VirtualClock clock;
  auto ports = std::make_shared<DiscardingPorts>();
  auto device = DeviceModel::Create(clock, ports, DeviceConfig{.modes = {1, 1, 1}});
  device->PowerOn();
  const auto blocks = MainBlocks();
  size_t next = 0;
  for (auto _ : state) {
    ports->FromHost(blocks[next]);
    clock.RunDue();
    if (++next == blocks.size()) {
      next = 0;
      device->GetTranscript().Clear();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * kBlockSize);
}
BENCHMARK(BM_DeviceTakesOneBlock);

void BM_DecodeBulkDump(benchmark::State& state) {
  const auto message = EncodeBulkDump("MSTR", 100, std::vector<uint8_t>(kBlockSize, 0xA5));
  for (auto _ : state) {
    auto decoding = DecodeBulkDump(message);
    benchmark::DoNotOptimize(decoding.dump.data.data());
  }
  state.SetBytesProcessed(state.iterations() * kBlockSize);
}
BENCHMARK(BM_DecodeBulkDump);

}  // namespace

BENCHMARK_MAIN();

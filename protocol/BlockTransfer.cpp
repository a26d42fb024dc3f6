#include <algorithm>

#include "midi/MidiPortManager.h"
#include "platform/GenericException.h"
#include "platform/midi/MidiDriver.h"
#include "protocol/DeviceProtocol.h"
#include "protocol/PollingWait.h"

namespace orsa::protocol {

void CDeviceProtocol::SendFirmwareBlock() {
  refusalRecord.fill(0);
  ResetReply();

  // Offsets rather than pointers, so that a block past the image never forms a wild pointer.
  const size_t windowSize = (imageFirst != nullptr && imageLast >= imageFirst)
                                ? static_cast<size_t>(imageLast - imageFirst) + 1
                                : 0;
  const size_t offset = size_t{blockIndex} * kMaxBlockData;
  uint32_t length = 0;
  // A length above the staging buffer cannot be staged; such a block goes out without data, like
  // one outside the window, and the device's answer decides.
  if (blockLength <= kMaxBlockData && offset + blockLength <= windowSize) {
    length = blockLength;
    std::copy_n(imageFirst + offset, length, stagingBuffer_.begin());
  }
  const uint32_t messageLength = BuildBulkDump(blockIndex, bulkTag, componentTag, stagingBuffer_,
                                               length, blockHeader_, messageBuffer_);
  const uint32_t result = MidiPortManager().SendLongMessage(messageBuffer_.data(), messageLength);
  if (static_cast<uint16_t>(result) == platform::midi::kError) {
    Raise(error::kMidiSend);
  }
}

bool CDeviceProtocol::TakeBlockReply(uint8_t& value) {
  const uint8_t command = replyCommand.load(std::memory_order_acquire);
  if (command == kReplyBlockAcknowledge) {
    value = replyValueLow.load(std::memory_order_relaxed);
    return true;
  }
  if (command == kReplyBlockRefusal && refusalRecord == RefusalRecord{}) {
    refusalRecord = {replyAddress.load(std::memory_order_relaxed), command,
                     replyValueHigh.load(std::memory_order_relaxed),
                     replyValueLow.load(std::memory_order_relaxed)};
  }
  return false;
}

void CDeviceProtocol::WaitBlockAcknowledge(uint8_t& value) {
  for (;;) {
    if (PollUntil(progress_, kBlockAcknowledgeWaitMillis, [&] { return TakeBlockReply(value); })) {
      resendCounter = 0;
      return;
    }
    if (resendCounter >= kMaxBlockResends || refusalRecord == RefusalRecord{}) {
      Raise(error::kNoBulkDumpReply);
    }
    SendFirmwareBlock();
    ++resendCounter;
  }
}

}  // namespace orsa::protocol

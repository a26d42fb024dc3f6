#pragma once
// The updater's side of the device protocol: sending command messages, recording what the device
// sends (on the MIDI callback thread), the request/response transactions and the block-by-block
// transfer of firmware (on the worker thread).
//
// The reply fields are shared between the two threads without a lock. The handlers store the
// marker (replyCommand, modelCharacter) last with release semantics; the worker reads it first
// with acquire semantics and the other fields only once it shows a reply. The worker writes only
// the resets, before sending the request whose answer it will wait for.

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/BulkDump.h"
#include "protocol/ComponentVersion.h"
#include "protocol/MessageFormat.h"
#include "protocol/ProgressTicker.h"
#include "protocol/Transactions.h"

namespace orsa::protocol {

class CDeviceProtocol {
 public:
  explicit CDeviceProtocol(IProgressTicker& progress);
  CDeviceProtocol(const CDeviceProtocol&) = delete;
  CDeviceProtocol& operator=(const CDeviceProtocol&) = delete;

  // --- Sending and receiving ---

  // Sends F0 43 7D 10 58 32 address command 00 value F7; true when the port manager took it.
  bool SendCommand(uint8_t address, uint8_t command, uint8_t value);
  // The input handler of the port manager; `context` is the CDeviceProtocol. Checks the frame and
  // hands heartbeat and command messages to their handler; everything else is dropped.
  static void RouteIncomingMessage(void* context, const uint8_t* bytes, uint32_t length);
  void OnHeartbeatMessage(const uint8_t* bytes);
  void OnReplyMessage(const uint8_t* bytes, uint32_t length);

  // --- The connected device ---

  // The model character of the last heartbeat, or kNoModel; its component count.
  int32_t ConnectedModel() const { return modelCharacter.load(std::memory_order_acquire); }
  int32_t ConnectedComponents() const { return componentCount.load(std::memory_order_acquire); }
  // The next heartbeat decides the model again.
  void ForgetModel() { modelCharacter.store(kNoModel, std::memory_order_release); }
  // The port pair opened next may belong to another device.
  void ForgetDevice();

  // --- Transactions; each raises its own error when the answer does not come in time ---

  // From now on the transactions' waits (not the block transfer's) throw WaitCancelled once
  // `flag` is set; nullptr: they run to their answer or their limit. Set on the worker's thread.
  void CancelWaitsOn(const std::atomic<bool>* flag) { cancelWaits_.store(flag); }

  // True once a heartbeat has been recorded (now or within 5 s); raises nothing.
  bool WaitForHeartbeat();
  // Forgets the model, asks Main for a heartbeat and waits for it; 1001.
  void RequestHeartbeat();
  // Leaves modelCharacter and componentCount set; 1001.
  void HeartbeatHandshake();
  // Replaces `installed` with one record per component, highest kind first; 1002.
  void ReadInstalledVersions(std::vector<ComponentVersion>& installed);
  void RequestVersion(int32_t kind, int32_t& version);  // 1002
  // Leaves `mode` as it is when the request switches Main into update mode (Main reboots).
  void RequestMode(int32_t kind, uint8_t value, int32_t& mode);  // 1003
  // Restarts a component in normal operation and waits for DSP's or Sub's mode report; Main
  // reboots without one, and `mode` is left as it is. 1004.
  void RequestRestart(int32_t kind, int32_t& mode);
  // The mode report of a restarted component; 1004.
  void WaitForModeReport(int32_t kind, int32_t& mode);
  void RequestFirmwareDeletion(int32_t kind, int32_t& result);      // 1005
  void RequestChecksumConfirmation(int32_t kind, int32_t& result);  // 1007
  // The values of the replies 0x65, 0x64, 0x63 and 0x62, in this order; 1008.
  void RequestChecksum(int32_t kind, std::array<uint8_t, 4>& nibbles);

  // --- Block transfer ---

  // Sends block `blockIndex` of `blockLength` bytes from the image window, or the header alone
  // when the block does not lie inside the window; 1013 when the driver reports its generic error.
  void SendFirmwareBlock();
  // Waits for the block's acknowledgement and hands back its value; resends the block after a
  // window of 10 s that saw a refusal, at most three times; 1006, or 1013 from a resend.
  void WaitBlockAcknowledge(uint8_t& value);

  // --- Fields written by the receive handlers ---
  std::atomic<int32_t> modelCharacter{kNoModel};
  std::atomic<int32_t> componentCount{0};
  std::atomic<uint8_t> replyAddress{0};
  std::atomic<uint8_t> replyCommand{kNoReply};
  std::atomic<uint8_t> replyValueHigh{0};
  std::atomic<uint8_t> replyValueLow{0};
  std::array<std::atomic<uint8_t>, 4> checksumNibbles{};

  // --- The block being sent; set by the update run ---
  uint16_t blockIndex = 0;
  uint16_t blockLength = 0;
  uint16_t resendCounter = 0;
  // First and last byte of the current component's image.
  const uint8_t* imageFirst = nullptr;
  const uint8_t* imageLast = nullptr;
  uint32_t bulkTag = kBulkTag;
  // Tag of the component being written ("MSTR", "DSPF" or "SLAV"), as TagValue gives it.
  uint32_t componentTag = 0;
  // Address, command, value high and value low of the first refusal of the current attempt.
  RefusalRecord refusalRecord{};

 private:
  // Sends the transaction's request to component `kind` and waits for the reply that ends it;
  // false at once for a request that reboots Main. Raises the transaction's error when the reply
  // does not come in time.
  bool Exchange(const Transaction& transaction, int32_t kind, uint8_t value);
  // Waits for the reply that ends the transaction, from component `kind`; raises its error.
  void AwaitReply(const Transaction& transaction, int32_t kind);
  // True once a reply with this command from this address (and value high 0 when asked) is
  // recorded; false after `limit` without one.
  bool WaitForReply(uint8_t address, uint8_t command, bool valueHighMustBeZero,
                    platform::Millis limit);
  void ResetReply() { replyCommand.store(kNoReply, std::memory_order_release); }
  uint8_t ReplyValueLow() const { return replyValueLow.load(std::memory_order_relaxed); }
  // Takes the reply fields into the refusal record, or the value of an acknowledgement; true once
  // the block is acknowledged.
  bool TakeBlockReply(uint8_t& value);

  IProgressTicker& progress_;
  // Set and cleared by one worker while the next may already wait; hence atomic.
  std::atomic<const std::atomic<bool>*> cancelWaits_{nullptr};
  std::array<uint8_t, kMaxBlockData> stagingBuffer_{};
  std::array<uint8_t, kBlockHeaderSize> blockHeader_{};
  std::array<uint8_t, kMaxBulkDumpSize> messageBuffer_{};
};

}  // namespace orsa::protocol

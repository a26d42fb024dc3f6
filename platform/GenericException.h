#pragma once
// The one exception type of the updater: a numbered error. Handlers read the code only.

#include <cstdint>
#include <exception>
#include <string>

namespace orsa {

class CGenericException : public std::exception {
 public:
  CGenericException(int32_t code, int32_t detail) : code_(code), detail_(detail) {}
  ~CGenericException() override = default;
  virtual int32_t Code() const { return code_; }
  // The platform's result code for error 1000, 0 otherwise; carried, never shown.
  virtual int32_t Detail() const { return detail_; }
  virtual const std::wstring& Message() const { return message_; }

 private:
  int32_t code_;
  int32_t detail_;
  std::wstring message_;
};

// Every error code the updater raises or shows; the texts live with the window (app/).
namespace error {
inline constexpr int32_t kMidiOpen = 1000;
inline constexpr int32_t kNoHeartbeat = 1001;
inline constexpr int32_t kNoVersionReply = 1002;
inline constexpr int32_t kNoModeReply = 1003;
inline constexpr int32_t kNoModeReport = 1004;
inline constexpr int32_t kNoDeletionReply = 1005;
inline constexpr int32_t kNoBulkDumpReply = 1006;
inline constexpr int32_t kNoChecksumConfirmationReply = 1007;
inline constexpr int32_t kNoChecksumReply = 1008;
inline constexpr int32_t kChangeDeviceMode = 1009;
inline constexpr int32_t kFirmwareDeletion = 1010;
inline constexpr int32_t kFirmwareWriting = 1011;
inline constexpr int32_t kFirmwareInfo = 1012;
inline constexpr int32_t kMidiSend = 1013;
inline constexpr int32_t kFirmwareVersion = 1014;
inline constexpr int32_t kChecksumResult = 1015;
inline constexpr int32_t kModelUnmatched = 1016;
inline constexpr int32_t kUnexpected = 1017;
inline constexpr int32_t kInternal = 1018;
// Only where a front end bounds the search for a restarting device (the window never does).
inline constexpr int32_t kRestartedDeviceMissing = 1019;
inline constexpr int32_t kFirmwareLoad = -1000;
}  // namespace error

// Information codes, shown in an information box.
namespace information {
inline constexpr int32_t kChecksumUnmatched = 2000;
}  // namespace information

}  // namespace orsa

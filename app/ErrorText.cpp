#include "app/ErrorText.h"

#include <cwchar>
#include <utility>

#include "engine/ErrorCodes.h"
#include "platform/Resources.h"

namespace orsa {
namespace {

constexpr uint32_t kUnexpectedErrorText = 157;
constexpr uint32_t kInternalErrorText = 180;
constexpr uint32_t kChecksumUnmatchedText = 167;
constexpr uint32_t kUnexpectedInformationText = 168;

// Text numbers do not follow code order.
constexpr std::pair<int32_t, uint32_t> kErrorTexts[] = {
    {error::kMidiOpen, 143},
    {error::kDeviceInUse, 187},
    {error::kDeviceAmbiguous, 188},
    {error::kNoHeartbeat, 144},
    {error::kNoVersionReply, 145},
    {error::kNoModeReply, 146},
    {error::kNoModeReport, 179},
    {error::kNoDeletionReply, 147},
    {error::kNoBulkDumpReply, 148},
    {error::kNoChecksumConfirmationReply, 149},
    {error::kNoChecksumReply, 150},
    {error::kChangeDeviceMode, 152},
    {error::kFirmwareDeletion, 153},
    {error::kFirmwareWriting, 181},
    {error::kFirmwareInfo, 154},
    {error::kMidiSend, 155},
    {error::kFirmwareVersion, 156},
    {error::kChecksumResult, 158},
    {error::kModelUnmatched, 178},
    {error::kUnexpected, kUnexpectedErrorText},
    {error::kInternal, kInternalErrorText},
    {error::kFirmwareLoad, 151},
};

}  // namespace

uint32_t ErrorTextNumber(int32_t code) {
  for (const auto& [tableCode, textNumber] : kErrorTexts) {
    if (tableCode == code) {
      return textNumber;
    }
  }
  return kUnexpectedErrorText;
}

uint32_t InformationTextNumber(int32_t code) {
  return code == information::kChecksumUnmatched ? kChecksumUnmatchedText
                                                 : kUnexpectedInformationText;
}

std::wstring FormatErrorText(uint32_t textNumber, int32_t code, const RefusalRecord& refusal) {
  // Wide printf takes %ls for a wide string; the text goes in by concatenation instead.
  std::wstring result = platform::LoadString(textNumber);
  result += L" (" + std::to_wstring(code) + L")";
  if (textNumber == kInternalErrorText) {
    // Byte 1, the refusal's command, says nothing new and is left out.
    wchar_t bytes[16];
    std::swprintf(bytes, std::size(bytes), L" %02X %02X %02X", refusal[0], refusal[2], refusal[3]);
    result += bytes;
  }
  return result;
}

BoxText ErrorBox(int32_t code, const RefusalRecord& refusal) {
  return {FormatErrorText(ErrorTextNumber(code), code, refusal), BoxIcon::kError};
}

BoxText InformationBox(int32_t code) {
  return {FormatErrorText(InformationTextNumber(code), code, RefusalRecord{}),
          BoxIcon::kInformation};
}

}  // namespace orsa

#pragma once
// The texts of the window's error and information boxes: which string-table text each code shows,
// and the composed line "<text> (<code>)".

#include <array>
#include <cstdint>
#include <string>

#include "protocol/MessageFormat.h"

namespace orsa {

// The record of the first block refusal of the run; all zero when none was seen.
using protocol::RefusalRecord;

enum class BoxIcon { kError, kInformation, kQuestion };

struct BoxText {
  std::wstring text;
  BoxIcon icon;
};

// The string-table number of the text for an error code; codes without an entry share the text
// of an unexpected error.
uint32_t ErrorTextNumber(int32_t code);
// The string-table number of the text for an information code.
uint32_t InformationTextNumber(int32_t code);

// "<text> (<code>)"; the internal-error text is followed by the address and the two values of
// the refusal record in hexadecimal.
std::wstring FormatErrorText(uint32_t textNumber, int32_t code, const RefusalRecord& refusal);

BoxText ErrorBox(int32_t code, const RefusalRecord& refusal);
BoxText InformationBox(int32_t code);

}  // namespace orsa

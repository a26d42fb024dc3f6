#pragma once
// Faults written as short texts, as the command line takes them. Components are "main", "dsp"
// and "sub"; numbers may be decimal or 0x-hexadecimal. Each parser throws
// std::invalid_argument naming what it could not read.

#include <string_view>
#include <utility>

#include "devsim/Faults.h"

namespace orsa::devsim {

std::string_view RequestKindName(RequestKind kind);
RequestKind ParseRequestKind(std::string_view name);

// "dsp:version" or "dsp:version:2"
SilenceFault ParseSilence(std::string_view text);
// "sub:17" or "sub:17:3"
RefusalFault ParseRefusal(std::string_view text);
// "main:erase:2", "dsp:bulk-dump:1:40" (block 40 only), "sub:checksum-confirmation:1"
ResultFault ParseResult(std::string_view text);
// "0x61:1500" or "0x61:1500:1"
DuplicateFault ParseDuplicate(std::string_view text);
// "main:109": a component and a number
std::pair<Component, int> ParseComponentValue(std::string_view text);

}  // namespace orsa::devsim

#pragma once
// Which unit a JACK port belongs to. JACK tells nothing of units, only clients: a device's two
// ports of one name live on one client, or (where a client cannot carry two ports of one name) on
// a client and on the copy of it that JACK numbers "<client>-01"; a bridge carries many devices on
// one client and tells them apart by their listed names. So a port's unit is its client's name
// without JACK's "-NN" numbering, ":" and the name the port is listed under: equal for the two
// ports of one unit, different for units on differently named clients or under different names.

#include <string>
#include <string_view>

namespace orsa::platform::midi {

// `fullName` is JACK's "client:port"; `listedName` the port's name as listed (BridgedPortName.h).
std::string JackUnitKey(std::string_view fullName, std::string_view listedName);

}  // namespace orsa::platform::midi

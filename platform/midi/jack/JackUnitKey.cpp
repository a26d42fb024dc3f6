#include "platform/midi/jack/JackUnitKey.h"

namespace orsa::platform::midi {
namespace {

// JACK gives a client that asks for a name already taken the name with "-01", "-02", ... added.
constexpr size_t kMinNumberDigits = 2;

std::string_view WithoutJackNumbering(std::string_view client) {
  const size_t dash = client.rfind('-');
  if (dash == std::string_view::npos || dash == 0) return client;
  const std::string_view number = client.substr(dash + 1);
  if (number.size() < kMinNumberDigits) return client;
  for (const char c : number) {
    if (c < '0' || c > '9') return client;
  }
  return client.substr(0, dash);
}

}  // namespace

std::string JackUnitKey(std::string_view fullName, std::string_view listedName) {
  // Client names hold no colon; short names may (a bridge's "C:(capture_0) P").
  const size_t colon = fullName.find(':');
  const std::string_view client =
      colon == std::string_view::npos ? std::string_view{} : fullName.substr(0, colon);
  std::string key(WithoutJackNumbering(client));
  key += ':';
  key += listedName;
  return key;
}

}  // namespace orsa::platform::midi

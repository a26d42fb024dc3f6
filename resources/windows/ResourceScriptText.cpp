#include "resources/windows/ResourceScriptText.h"

#include "platform/TextConversion.h"

namespace orsa::resources {

std::string Quoted(std::wstring_view text) {
  std::string out = "\"";
  for (char c : platform::Utf8FromWide(text)) {
    if (c == '"')
      out += "\"\"";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out + "\"";
}

}  // namespace orsa::resources

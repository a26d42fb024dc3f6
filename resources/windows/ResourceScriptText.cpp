#include "resources/windows/ResourceScriptText.h"

#include "platform/TextConversion.h"

namespace orsa::resources {

std::string Utf8(const wchar_t* text) {
  return platform::Utf8FromWide(text);
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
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

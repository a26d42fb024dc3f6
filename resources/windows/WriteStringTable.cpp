// Writes the string table as a resource-script STRINGTABLE in UTF-8, so that the texts have one
// source: StringTable.cpp. Runs on the build host: WriteStringTable <output.rc>
#include <cstdio>
#include <fstream>
#include <string>

#include "resources/StringTable.h"

namespace {

std::string Utf8(const wchar_t* text) {
  std::string out;
  for (const wchar_t* p = text; *p != 0; ++p) {
    auto c = static_cast<uint32_t>(*p);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A resource-script string literal: quotes doubled, backslashes escaped.
std::string Literal(const std::string& text) {
  std::string out = "L\"";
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.rc>\n", argv[0]);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << "STRINGTABLE\nBEGIN\n";
  for (const auto& entry : orsa::resources::Strings())
    out << "  " << entry.id << ", " << Literal(Utf8(entry.text)) << "\n";
  out << "END\n";
  return out ? 0 : 1;
}

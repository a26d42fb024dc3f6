// Writes the string table as a resource-script STRINGTABLE in UTF-8, so that the texts have one
// source: StringTable.cpp. Runs on the build host: WriteStringTable <output.rc>
#include <cstdio>
#include <fstream>

#include "resources/StringTable.h"
#include "resources/windows/ResourceScriptText.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.rc>\n", argv[0]);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << "STRINGTABLE\nBEGIN\n";
  for (const auto& entry : orsa::resources::Strings())
    out << "  " << entry.id << ", L" << orsa::resources::Quoted(entry.text) << "\n";
  out << "END\n";
  return out ? 0 : 1;
}

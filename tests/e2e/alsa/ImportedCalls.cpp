/*
 * Reads a 64-bit ELF file into memory and walks its section headers to the dynamic symbol table,
 * collecting the undefined names that begin with a prefix. Headers and symbols are copied out
 * through one bounds-checked reader, so a cut-off file ends the walk with what was found so far. A
 * separate search through the objects loaded in this process supplies a path to read.
 */
#include "tests/e2e/alsa/ImportedCalls.h"

#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>

namespace orsa::testing {
namespace {

template <typename Record>
bool ReadAt(const std::vector<char>& file, size_t offset, Record& record) {
  // The offset is compared first because the subtraction is unsigned: offset 120 in a file of 100
  // bytes would wrap to a huge remainder.
  if (offset > file.size() || file.size() - offset < sizeof(Record)) return false;
  std::memcpy(&record, file.data() + offset, sizeof(Record));
  return true;
}

}  // namespace

std::vector<std::string> ImportedCalls(const std::string& path, const std::string& prefix) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<char> file(in ? static_cast<size_t>(in.tellg()) : 0);
  in.seekg(0);
  // A failed read empties the buffer, so the header check below fails and the list is empty.
  if (!in.read(file.data(), static_cast<std::streamsize>(file.size()))) file.clear();
  std::vector<std::string> calls;
  Elf64_Ehdr header;
  if (!ReadAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return calls;
  for (size_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr symbols;
    if (!ReadAt(file, header.e_shoff + i * header.e_shentsize, symbols)) return calls;
    // An entry size of 0 would divide by zero in the symbol loop.
    if (symbols.sh_type != SHT_DYNSYM || symbols.sh_entsize == 0) continue;
    Elf64_Shdr names;
    // The sh_link of a dynamic symbol table is the section index of its string table.
    if (!ReadAt(file, header.e_shoff + symbols.sh_link * header.e_shentsize, names) ||
        names.sh_offset > file.size() || file.size() - names.sh_offset < names.sh_size) {
      return calls;
    }
    for (size_t s = 0; s < symbols.sh_size / symbols.sh_entsize; ++s) {
      Elf64_Sym symbol;
      if (!ReadAt(file, symbols.sh_offset + s * symbols.sh_entsize, symbol)) break;
      if (symbol.st_shndx != SHN_UNDEF || symbol.st_name >= names.sh_size) continue;
      const char* name = file.data() + names.sh_offset + symbol.st_name;
      // The length is capped at the end of the string table, in case the last name has no
      // terminating zero.
      const std::string called(name, strnlen(name, names.sh_size - symbol.st_name));
      if (called.rfind(prefix, 0) == 0) calls.push_back(called);
    }
  }
  return calls;
}

std::string LoadedObject(const std::string& part) {
  struct Search {
    const std::string& part;
    std::string found;
  } search{part, {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name == nullptr ||
            std::strstr(info->dlpi_name, s->part.c_str()) == nullptr) {
          return 0;
        }
        s->found = info->dlpi_name;
        // A nonzero return ends the iteration, so the first match wins.
        return 1;
      },
      &search);
  return search.found;
}

}  // namespace orsa::testing

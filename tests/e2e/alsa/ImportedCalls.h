#pragma once
// The functions a loaded program or library takes from others, read from its dynamic symbol
// table: what the dynamic linker has to find somewhere.

#include <string>
#include <vector>

namespace orsa::testing {

// The undefined dynamic symbols of the ELF file at `path` whose names start with `prefix`.
std::vector<std::string> ImportedCalls(const std::string& path, const std::string& prefix);

// The file of the loaded object whose path contains `part`; empty when none is loaded.
std::string LoadedObject(const std::string& part);

}  // namespace orsa::testing

#pragma once
// setenv for tests that point the program at a private runtime folder; the Windows C runtime
// spells it _putenv_s. Forced into those tests' sources on Windows.

#include <stdlib.h>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (overwrite == 0 && getenv(name) != nullptr) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

// Paths are wide on Windows (std::filesystem::path::c_str()).
inline int setenv(const char* name, const wchar_t* value, int overwrite) {
  if (overwrite == 0 && getenv(name) != nullptr) return 0;
  wchar_t wideName[64] = {};
  for (size_t i = 0; name[i] != 0 && i + 1 < sizeof wideName / sizeof *wideName; ++i)
    wideName[i] = static_cast<wchar_t>(name[i]);
  return _wputenv_s(wideName, value) == 0 ? 0 : -1;
}

#pragma once
// The window API's declarations for code that also uses the updater's own names. Some of its
// function names are macros choosing the A or W variant (DialogBox, LoadString); left defined they
// would rename the updater's DialogBox and platform::LoadString in these files only, so that
// these files and the rest of the program would no longer agree on them. The code here calls the W
// functions by their full names.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef DialogBox
#undef LoadString

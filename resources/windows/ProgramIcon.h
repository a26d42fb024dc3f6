#ifndef ORSA_RESOURCES_WINDOWS_PROGRAM_ICON_H
#define ORSA_RESOURCES_WINDOWS_PROGRAM_ICON_H
// The program's icon (orsa-updater.ico, drawn by scripts/make-icon.py) in the resources of both
// Windows programs: their first icon, the one Explorer, the taskbar and the Start menu show. Read
// by the resource compiler too, hence a macro.
#define ORSA_PROGRAM_ICON 1
#endif

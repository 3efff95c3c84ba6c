// Whether Windows marks a process critical, whose end stops the machine: kernel32's own function
// from Windows 8.1 on, given here on every Windows that Volmo runs on (Windows 7 SP1 and later).
// The handle needs limited query rights. FALSE when it cannot tell.
#ifndef VOLMO_PLATFORM_WINDOWS_PROCESS_CRITICALITY_H
#define VOLMO_PLATFORM_WINDOWS_PROCESS_CRITICALITY_H

#include <windows.h>

BOOL IsProcessCritical(HANDLE process, PBOOL critical);

#endif

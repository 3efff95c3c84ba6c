// What Volmo sets up for itself on Windows before it reads its command.
#ifndef VOLMO_PLATFORM_WINDOWS_STARTUP_H
#define VOLMO_PLATFORM_WINDOWS_STARTUP_H

// Libraries loaded from now on come from System32 alone, never from the executable's folder or
// the current directory, where anyone who may write there could plant one. Windows 7 gains the
// call with update KB2533623; without it nothing changes, and Volmo loads its one library by its
// full path anyway.
void RestrictLibrarySearch();

// No dialog box (a missing disk, a crash report) can stop a script that runs Volmo: errors go to
// the program, and a crash ends the process at once.
void SuppressErrorDialogs();

// Enables the debug privilege where the user's token holds it, as an elevated administrator's
// does (disabled until a program enables it): the processes of services then open for query and
// read, and are listed and named, as Windows' own tools show them. A token without it is left as
// it is.
void EnableDebugPrivilege();

#endif

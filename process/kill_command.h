// The "-k" command: terminate one process, chosen by id or by executable base name.
#ifndef VOLMO_PROCESS_KILL_COMMAND_H
#define VOLMO_PROCESS_KILL_COMMAND_H

#include "process/process_services.h"

// The decimal value of a target: leading white space (tab to carriage return, space), one
// optional sign, then digits accumulated in 32-bit arithmetic that wraps. Anything after the
// digits is ignored; a text without digits there is 0.
int ParseProcessId(const char* target);

// Sets *process_id to the id of the first process in a fresh snapshot whose base name equals
// name without regard to letter case, or to 0 when none does. Names are compared in the
// system's own text, so that names which the 8-bit text spells alike are told apart. Volmo's
// own process is passed over. FALSE when no snapshot could be taken (the system's last error
// says why).
BOOL FindProcessByName(const NATIVECHAR* name, DWORD* process_id);

// Terminates the process that target names by id or, when its decimal value is 0, by name.
// native_target is the same argument in the system's own text: names are compared in it.
// Returns 0 when termination was requested and granted, -1 when the process cannot be opened,
// -2 when no process bears the name, -3 when the system refused the termination, -5
// (ENUMERATION_FAILED) when a name was to be searched but no snapshot could be taken.
int KillProcess(const char* target, const NATIVECHAR* native_target);

#endif

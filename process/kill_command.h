// The "-k" command: terminate one process, chosen by id or by executable base name.
#ifndef VOLMO_PROCESS_KILL_COMMAND_H
#define VOLMO_PROCESS_KILL_COMMAND_H

#include "platform/process_services.h"

// Whether target is written as a process id, and which: the whole text must be white space (tab
// to carriage return, space), one optional sign, one or more decimal digits 0-9 and white space,
// and the digits must denote a 32-bit id: at most 4294967295 unsigned or after "+", at most
// 2147483648 after "-", which negates the value modulo 2^32 ("4294967295" and "-1" are one id).
// Anything else (7z.exe, 123abc, "12 34", 4294967300) is a name: false, and *process_id is left
// alone. The UTF-16 form decides on Windows, on the text that the user typed.
bool ParseProcessId(const char* target, int* process_id);
bool ParseProcessId(const wchar_t* target, int* process_id);

// Sets *process_id to the id of the first process in a fresh snapshot whose base name equals
// name without regard to letter case, or to 0 when none does. Names are compared in the
// system's own text, so that names which the 8-bit text spells alike are told apart. Volmo's
// own process is passed over. FALSE when no snapshot could be taken (the system's last error
// says why).
BOOL FindProcessByName(const NATIVECHAR* name, DWORD* process_id);

// Terminates the process that target names by id or, when it is not written as an id or its
// value is 0, by name. native_target is the same argument in the system's own text: it decides
// between id and name, and names are compared in it. An id must be exactly the process's own.
// Returns 0 when termination was requested and granted, -1 when the process cannot be opened or
// the system marks it critical (its end would stop the machine), -2 when no process bears the
// name, -3 when the system refused the termination or the process had already ended, -5
// (ENUMERATION_FAILED) when a name was to be searched but no snapshot could be taken.
int KillProcess(const char* target, const NATIVECHAR* native_target);

#endif

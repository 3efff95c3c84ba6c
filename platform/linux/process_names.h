// Naming a process: reading its executable link into a handle (process_names.cpp).
#ifndef VOLMO_PLATFORM_LINUX_PROCESS_NAMES_H
#define VOLMO_PLATFORM_LINUX_PROCESS_NAMES_H

#include "platform/linux/proc_files.h"
#include "platform/linux/process_handles.h"

enum ExecutableLinkResult {
  LINK_READ,     // the executable's path is in the handle
  LINK_UNNAMED,  // a user process whose executable cannot be named: a zombie, or a path too long
  LINK_DENIED,   // the caller may not read the process's memory
  LINK_NO_USER_MEMORY  // a kernel thread, or no process at all
};

// Reads the executable link of the process at entry into handle (executable_length stays -1
// when there is none to read), and says what it found.
ExecutableLinkResult ReadExecutableLink(const ProcEntry& entry, ProcessHandle* handle);

#endif

// The handles of our Linux process services (process_handles.cpp opens and releases them): what
// a handle holds, for the files of the layer that answer from one (process_names.cpp fills in
// its executable, process_signals.cpp its terminate right, process_modules.cpp and
// process_queries.cpp answer from it).
#ifndef VOLMO_PLATFORM_LINUX_PROCESS_HANDLES_H
#define VOLMO_PLATFORM_LINUX_PROCESS_HANDLES_H

#include <climits>

#include "platform/linux/win32_api.h"

struct ProcessHandle {
  bool in_use;
  DWORD access;
  DWORD process_id;  // as /proc numbers it
  // A descriptor of the process's /proc directory, -1 unless the handle carries terminate
  // rights. It pins that very process, and everything read for the handle is read through it.
  int proc_dir;
  // Where /proc hides the process (hidepid), a terminate-only handle pins it by a pidfd instead,
  // and has no proc_dir; -1 otherwise.
  int pidfd;
  // Where the kernel gives us no pidfd signals (too old, or a filter refuses them), the signal
  // goes by kill(2) to the id, once the process's start time, read through proc_dir at the open
  // (start_time), is read again unchanged.
  bool signal_by_id;
  unsigned long long start_time;
  int executable_length;      // -1 when the process has no executable name to give
  char executable[PATH_MAX];  // target of the executable link, not zero-terminated
};

// The handle behind a HANDLE that OpenProcess gave out and that is still open, or nullptr.
ProcessHandle* HandleFromUser(HANDLE handle);

#endif

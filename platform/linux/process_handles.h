// The handles of our Linux process services, shared by the files that make up the layer:
// process_handles.cpp opens and releases them, process_signals.cpp decides and uses their
// terminate rights, process_names.cpp reads the executable link that names the process behind
// one, process_modules.cpp and process_queries.cpp answer from them, proc_entry.cpp says where
// their /proc entries are read from, and proc_scan.cpp enumerates the ids they are opened by.
#ifndef VOLMO_PLATFORM_LINUX_PROCESS_HANDLES_H
#define VOLMO_PLATFORM_LINUX_PROCESS_HANDLES_H

#include <climits>
#include <cstddef>
#include <cstring>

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

// Volmo's own id as /proc numbers it, read afresh; 0 when /proc does not show Volmo at all.
DWORD ReadOwnProcId();

// The one token that EnumProcessModules hands out: the process's executable.
extern HMODULE const EXECUTABLE_MODULE;

// Where a process's /proc entries are read from: a directory descriptor and a prefix for the
// names under it: AT_FDCWD and "/proc/ID/", a pinned /proc/ID descriptor and "", or, for one
// thread, a descriptor of the process's task directory and "TID/". The prefix is
// prefix_length bytes long, and the array is zero after it (ProcEntryPath copies it whole).
struct ProcEntry {
  int dir;
  unsigned prefix_length;
  char prefix[24];
};

ProcEntry ProcEntryOfId(DWORD process_id);
ProcEntry ProcEntryOfDirectory(int proc_dir);
// The entry of the thread named thread_name (its decimal id) under task_dir, a descriptor of
// a process's task directory; false when the name does not fit a prefix.
bool ProcEntryOfThread(int task_dir, const char* thread_name, ProcEntry* entry);
// Writes prefix and name into path (size bytes); false when it does not fit. Inline, so that
// the length of a name given as a literal is known where the path is built, once per process.
inline bool ProcEntryPath(const ProcEntry& entry, const char* name, char* path, unsigned size) {
  const size_t name_size = std::strlen(name) + 1;
  if (entry.prefix_length + name_size > size) return false;
  // Where the path has room for the whole prefix array, a copy of that fixed size is a few
  // moves; one of prefix_length bytes is a call.
  if (size >= sizeof(entry.prefix)) {
    std::memcpy(path, entry.prefix, sizeof(entry.prefix));
  } else {
    std::memcpy(path, entry.prefix, entry.prefix_length);
  }
  std::memcpy(path + entry.prefix_length, name, name_size);
  return true;
}

// Reads a small /proc file (path, relative to dir) in one read into text (size bytes),
// zero-terminated; false when it cannot.
bool ReadSmallFile(int dir, const char* path, char* text, size_t size);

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

// Reading /proc, in one place: where a process's entries are read from, small files read in one
// go, the fields of a stat file, a line of a status file, a directory's entries, and Volmo's own
// id there.
#ifndef VOLMO_PLATFORM_LINUX_PROC_FILES_H
#define VOLMO_PLATFORM_LINUX_PROC_FILES_H

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>
#include <cstring>

#include "platform/linux/win32_api.h"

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

// The size of a path buffer that holds every prefix and every entry name this layer reads.
const unsigned PROC_PATH_SIZE = 48;

// Writes prefix and name into path (PROC_PATH_SIZE bytes); false when they do not fit. Inline,
// so that the length of a name given as a literal is known where the path is built, once per
// process; the fixed-size copy of the whole prefix array is a few moves, one of prefix_length
// bytes would be a call.
inline bool ProcEntryPath(const ProcEntry& entry, const char* name, char (&path)[PROC_PATH_SIZE]) {
  static_assert(PROC_PATH_SIZE >= sizeof(entry.prefix), "a path holds the whole prefix array");
  const size_t name_size = std::strlen(name) + 1;
  if (entry.prefix_length + name_size > PROC_PATH_SIZE) return false;
  std::memcpy(path, entry.prefix, sizeof(entry.prefix));
  std::memcpy(path + entry.prefix_length, name, name_size);
  return true;
}

// Reads a small /proc file (path, relative to dir) in one read into text (size bytes),
// zero-terminated; false when it cannot.
bool ReadSmallFile(int dir, const char* path, char* text, size_t size);

// What a process's stat file says, as far as this layer asks.
struct ProcStat {
  char state;                     // R, S, D, Z, X, ...
  unsigned long flags;            // the kernel's task flags
  long threads;                   // how many threads the process has
  long exit_signal;               // -1 for every thread but a process's first
  unsigned long long start_time;  // in clock ticks since boot
  int exit_code;                  // the wait status of a zombie; -1 before Linux 3.5
};

// Reads and parses the stat file of the process at proc_dir (a pinned /proc/ID descriptor);
// false when it is gone or cannot be parsed.
bool ReadProcStat(int proc_dir, ProcStat* stat);

enum StatusLineResult { STATUS_MISSING, LINE_MISSING, LINE_FOUND };

// Finds the line of a /proc status file (path, relative to dir) that starts with key and
// copies the rest of it, zero-terminated, into value. The file is read up to that line however
// long the lines before it are (a process in thousands of supplementary groups has a long
// Groups line). LINE_MISSING when the file holds no such line, cannot be read to its end or the
// line does not fit; STATUS_MISSING when there is no file to open.
StatusLineResult ReadStatusLine(int dir, const char* path, const char* key, char* value,
                                size_t size);

// Volmo's own id as /proc numbers it, read afresh; 0 when /proc does not show Volmo at all.
DWORD ReadOwnProcId();

// Calls visit(name) for each entry of the open directory dir, reading the entries in blocks of
// buffer_size bytes into buffer, until visit returns false or the entries end. False, with
// errno set, when the directory could not be read to that point.
template <typename Visit>
bool ReadDirectory(int dir, char* buffer, size_t buffer_size, Visit visit) {
  for (;;) {
    const ssize_t length = getdents64(dir, buffer, buffer_size);
    if (length <= 0) return length == 0;
    for (ssize_t offset = 0; offset < length;) {
      const struct dirent64* entry = reinterpret_cast<const struct dirent64*>(buffer + offset);
      offset += entry->d_reclen;
      if (!visit(static_cast<const char*>(entry->d_name))) return true;
    }
  }
}

#endif

// Where a process's /proc entries are read from (see ProcEntry in process_handles.h).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/linux/process_handles.h"

ProcEntry ProcEntryOfId(DWORD process_id) {
  ProcEntry entry;
  entry.dir = AT_FDCWD;
  std::snprintf(entry.prefix, sizeof(entry.prefix), "/proc/%u/", process_id);
  return entry;
}

ProcEntry ProcEntryOfDirectory(int proc_dir) {
  ProcEntry entry;
  entry.dir = proc_dir;
  entry.prefix[0] = '\0';
  return entry;
}

bool ProcEntryPath(const ProcEntry& entry, const char* name, char* path, unsigned size) {
  int length = std::snprintf(path, size, "%s%s", entry.prefix, name);
  return length >= 0 && static_cast<unsigned>(length) < size;
}

bool ReadSmallFile(int dir, const char* path, char* text, size_t size) {
  int fd = openat(dir, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t length = read(fd, text, size - 1);
  close(fd);
  if (length <= 0) return false;
  text[length] = '\0';
  return true;
}

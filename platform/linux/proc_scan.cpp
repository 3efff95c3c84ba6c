// The process enumeration of our Linux layer: the numeric entries of /proc, in directory order.
// Threads have no entry there, so every id is a process's. The ids are those of the pid
// namespace that /proc belongs to, which is the numbering that every handle is opened by.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/last_error.h"
#include "platform/linux/proc_files.h"
#include "platform/linux/win32_api.h"

BOOL EnumProcesses(DWORD* process_ids, DWORD size_bytes, DWORD* bytes_returned) {
  // Every call is a fresh pass over /proc, as on Windows. It fills the caller's array from the
  // front and stops where it is full: a caller that wants every id offers room enough.
  *bytes_returned = 0;
  int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) {
    SetLastError(static_cast<DWORD>(errno));
    return FALSE;
  }
  // An empty directory of a chroot, or a tmpfs laid over /proc, shows no process: that is not
  // the same as seeing none.
  struct statfs file_system;
  const bool stated = fstatfs(proc, &file_system) == 0;
  if (!stated || file_system.f_type != PROC_SUPER_MAGIC) {
    SetLastError(stated ? ERROR_NOT_PROC_FILE_SYSTEM : static_cast<DWORD>(errno));
    close(proc);
    return FALSE;
  }
  const DWORD capacity = size_bytes / DWORD{sizeof(DWORD)};
  DWORD count = 0;
  alignas(8) char entries[32768];
  const bool read = ReadDirectory(proc, entries, sizeof(entries), [&](const char* entry_name) {
    // A process's entry is its id in decimal: digits only, one at least.
    const unsigned char* name = reinterpret_cast<const unsigned char*>(entry_name);
    DWORD pid = 0;
    unsigned digit = *name - unsigned{'0'};
    if (digit > 9) return true;
    do {
      pid = pid * 10 + digit;
      digit = *++name - unsigned{'0'};
    } while (digit <= 9);
    if (*name != '\0') return true;
    if (count == capacity) return false;
    process_ids[count++] = pid;
    return true;
  });
  if (!read) SetLastError(static_cast<DWORD>(errno));
  close(proc);
  *bytes_returned = count * DWORD{sizeof(DWORD)};
  return read ? TRUE : FALSE;
}

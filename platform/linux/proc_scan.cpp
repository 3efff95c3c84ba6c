// The process enumeration of our Linux layer: the numeric entries of /proc, in directory order.
// Threads have no entry there, so every id is a process's. The ids are those of the pid
// namespace that /proc belongs to, which is the numbering that every handle is opened by.
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/linux/last_error.h"
#include "platform/linux/win32_api.h"

namespace {

// Reads the ids of /proc into ids. False, with the last error set, when /proc cannot be
// opened, is something else than a proc file system (a chroot's empty directory, a tmpfs laid
// over it) or cannot be read to its end: then no process can be seen, which is not the same
// as seeing none.
bool ReadProcessIds(std::vector<DWORD>* ids) {
  ids->clear();
  int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc < 0) {
    SetLastError(static_cast<DWORD>(errno));
    return false;
  }
  struct statfs file_system;
  const bool stated = fstatfs(proc, &file_system) == 0;
  if (!stated || file_system.f_type != PROC_SUPER_MAGIC) {
    SetLastError(stated ? ERROR_NOT_PROC_FILE_SYSTEM : static_cast<DWORD>(errno));
    close(proc);
    return false;
  }
  alignas(8) char entries[32768];
  bool ok = true;
  for (;;) {
    ssize_t length = getdents64(proc, entries, sizeof(entries));
    if (length <= 0) {
      ok = (length == 0);
      if (!ok) SetLastError(static_cast<DWORD>(errno));
      break;
    }
    for (ssize_t offset = 0; offset < length;) {
      const struct dirent64* entry = reinterpret_cast<const struct dirent64*>(entries + offset);
      offset += entry->d_reclen;
      // A process's entry is its id in decimal: digits only, one at least.
      const unsigned char* name = reinterpret_cast<const unsigned char*>(entry->d_name);
      DWORD pid = 0;
      unsigned digit = *name - unsigned{'0'};
      if (digit > 9) continue;
      do {
        pid = pid * 10 + digit;
        digit = *++name - unsigned{'0'};
      } while (digit <= 9);
      if (*name == '\0') ids->push_back(pid);
    }
  }
  close(proc);
  return ok;
}

std::int64_t MonotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The last pass over /proc whose ids did not all fit the caller's buffer.
std::vector<DWORD> g_kept_pass;
bool g_kept_pass_valid = false;
std::int64_t g_kept_pass_time = 0;
const std::int64_t RETRY_WINDOW_NS = 100 * 1000 * 1000;

}  // namespace

BOOL EnumProcesses(DWORD* process_ids, DWORD size_bytes, DWORD* bytes_returned) {
  *bytes_returned = 0;
  // Each pass over /proc makes the kernel build an entry for every process, and a caller that
  // grows its buffer asks again at once: a pass whose ids did not all fit is kept, and a retry
  // within RETRY_WINDOW_NS is answered from it, so growing a snapshot costs one pass.
  const bool retry =
      g_kept_pass_valid && MonotonicNanoseconds() - g_kept_pass_time < RETRY_WINDOW_NS;
  if (!retry && !ReadProcessIds(&g_kept_pass)) {
    g_kept_pass_valid = false;
    return FALSE;
  }
  const size_t capacity = size_bytes / sizeof(DWORD);
  const size_t count = g_kept_pass.size() < capacity ? g_kept_pass.size() : capacity;
  std::memcpy(process_ids, g_kept_pass.data(), count * sizeof(DWORD));
  *bytes_returned = static_cast<DWORD>(count * sizeof(DWORD));
  g_kept_pass_valid = (count < g_kept_pass.size());
  if (g_kept_pass_valid && !retry) g_kept_pass_time = MonotonicNanoseconds();
  return TRUE;
}

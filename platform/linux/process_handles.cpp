// Process handles of our Linux layer, and the rights they carry.
//
// Rights map to the kernel's own checks. Query information and memory read are granted when
// the caller may read /proc/ID/exe (the ptrace read check); a query-only handle needs no
// descriptor, since the executable link is read once, at the open. Terminate is granted when
// the caller may signal the process and the signal would take effect. A handle with terminate
// rights holds a descriptor of the process's /proc directory: it pins the process that /proc
// showed under the id, so the signal reaches that very process even if its id has been reused
// since, and it is the same process whatever pid namespace Volmo itself runs in.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/process_handles.h"

#ifndef SYS_pidfd_send_signal
#define SYS_pidfd_send_signal 424
#endif

namespace {

// The kernel's task flag for kernel threads, the ninth field of /proc/ID/stat.
const unsigned long KERNEL_THREAD_FLAG = 0x00200000;

// Handles live in a small fixed table, so that opening a process allocates nothing.
const int HANDLE_SLOTS = 32;
ProcessHandle g_handles[HANDLE_SLOTS];

ProcessHandle* TakeFreeSlot() {
  for (ProcessHandle& slot : g_handles) {
    if (!slot.in_use) return &slot;
  }
  return nullptr;
}

// pidfd_send_signal takes a pidfd or a descriptor of a /proc/ID directory.
bool SendSignal(int proc_dir, int signal_number) {
  return syscall(SYS_pidfd_send_signal, proc_dir, signal_number, nullptr, 0u) == 0;
}

// Reads a small /proc file relative to dir into text, zero-terminated; false when it cannot.
bool ReadSmallFile(int dir, const char* path, char* text, size_t size) {
  int fd = openat(dir, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t length = read(fd, text, size - 1);
  close(fd);
  if (length <= 0) return false;
  text[length] = '\0';
  return true;
}

enum SignalTarget {
  TARGET_GONE,
  TARGET_KERNEL_THREAD,
  TARGET_THREAD,
  TARGET_ENDED,
  TARGET_PROCESS
};

// What the pinned /proc entry is, from its stat: a kernel thread (which ignores every signal),
// one thread of a process (/proc answers to thread ids too, though it does not list them), a
// process that has ended but is not yet reaped (a zombie), or a process.
SignalTarget ReadSignalTarget(int proc_dir) {
  char stat[1024];
  if (!ReadSmallFile(proc_dir, "stat", stat, sizeof(stat))) return TARGET_GONE;
  // The command name may hold any byte, ")" included: the fields start after the last ")".
  const char* field = std::strrchr(stat, ')');
  if (field == nullptr || field[1] != ' ') return TARGET_GONE;
  field += 2;  // the third field, the state
  const char state = *field;
  unsigned long flags = 0;
  long threads = 0;
  for (int number = 3; number < 38; ++number) {
    if (number == 9) flags = std::strtoul(field, nullptr, 10);
    if (number == 20) threads = std::strtol(field, nullptr, 10);
    field = std::strchr(field, ' ');
    if (field == nullptr) return TARGET_GONE;
    ++field;
  }
  // The 38th field, the signal sent to the parent at exit, is -1 for every thread but the first.
  const long exit_signal = std::strtol(field, nullptr, 10);
  if (flags & KERNEL_THREAD_FLAG) return TARGET_KERNEL_THREAD;
  if (exit_signal == -1) return TARGET_THREAD;
  // A zombie's first thread is its last. A process whose first thread has exited while others
  // run on shows the same state, with more threads.
  if ((state == 'Z' || state == 'X') && threads <= 1) return TARGET_ENDED;
  return TARGET_PROCESS;
}

const int MAX_NAMESPACE_DEPTH = 40;

// The ids of a process in each pid namespace from the one that /proc belongs to down to its
// own, from the NSpid line of its status (path, relative to dir); returns how many.
int ReadNamespaceIds(int dir, const char* path, long* ids) {
  char status[4096];
  if (!ReadSmallFile(dir, path, status, sizeof(status))) return 0;
  const char* field = std::strstr(status, "\nNSpid:");
  if (field == nullptr) return 0;
  field += 7;
  int count = 0;
  for (char* end = nullptr; count < MAX_NAMESPACE_DEPTH; field = end) {
    const long id = std::strtol(field, &end, 10);
    if (end == field) break;
    ids[count++] = id;
  }
  return count;
}

// Whether the pinned process is the init of Volmo's own pid namespace, from which the kernel
// drops SIGKILL sent from inside: it is 1 in its own namespace, and that namespace lies no
// deeper than Volmo's. An init deeper down is a container's, which a signal from here reaches;
// a namespace as deep as Volmo's or shallower that is not its own is out of its reach anyway.
bool IsOwnNamespaceInit(int proc_dir) {
  long ids[MAX_NAMESPACE_DEPTH];
  const int depth = ReadNamespaceIds(proc_dir, "status", ids);
  if (depth == 0 || ids[depth - 1] != 1) return false;
  long own_ids[MAX_NAMESPACE_DEPTH];
  // When /proc does not show Volmo, it shows no init of Volmo's namespace either.
  const int own_depth = ReadNamespaceIds(AT_FDCWD, "/proc/self/status", own_ids);
  return own_depth > 0 && depth <= own_depth;
}

// Terminate rights for the pinned process: a process, not a kernel thread nor one thread of a
// process; not the init of our own pid namespace; and one that we may signal. A process that
// has ended opens, as on Windows an exited process does while someone holds it, but its
// termination fails: *ended says so.
bool MayTerminate(int proc_dir, bool* ended) {
  const SignalTarget target = ReadSignalTarget(proc_dir);
  if (target != TARGET_PROCESS && target != TARGET_ENDED) return false;
  if (target == TARGET_PROCESS && IsOwnNamespaceInit(proc_dir)) return false;
  *ended = (target == TARGET_ENDED);
  // Signal 0 checks the right to signal and that the pinned process is not yet reaped. The
  // kernel also refuses it for a process outside our pid namespace and those below it.
  return SendSignal(proc_dir, 0);
}

// Volmo's own id as /proc numbers it, 0 when /proc does not show Volmo at all.
DWORD ReadOwnProcId() {
  char link[16];
  ssize_t length = readlink("/proc/self", link, sizeof(link) - 1);
  if (length <= 0) return 0;
  link[length] = '\0';
  return static_cast<DWORD>(std::strtoul(link, nullptr, 10));
}

}  // namespace

HMODULE const EXECUTABLE_MODULE = reinterpret_cast<HMODULE>(&g_handles);

ProcessHandle* HandleFromUser(HANDLE handle) {
  std::uintptr_t address = reinterpret_cast<std::uintptr_t>(handle);
  std::uintptr_t first = reinterpret_cast<std::uintptr_t>(&g_handles[0]);
  if (address < first) return nullptr;
  std::uintptr_t offset = address - first;
  if (offset % sizeof(ProcessHandle) != 0 || offset / sizeof(ProcessHandle) >= HANDLE_SLOTS) {
    return nullptr;
  }
  ProcessHandle* slot = &g_handles[offset / sizeof(ProcessHandle)];
  return slot->in_use ? slot : nullptr;
}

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

HANDLE OpenProcess(DWORD desired_access, BOOL /*inherit_handle*/, DWORD process_id) {
  // Handles are never inherited: their descriptors are close-on-exec.
  if (process_id == 0 || process_id > static_cast<DWORD>(INT_MAX)) return nullptr;
  ProcessHandle* slot = TakeFreeSlot();
  if (slot == nullptr) return nullptr;
  const bool wants_terminate = (desired_access & PROCESS_TERMINATE) != 0;
  const bool wants_read = (desired_access & (PROCESS_QUERY_INFORMATION | PROCESS_VM_READ)) != 0;

  slot->proc_dir = -1;
  slot->ended = false;
  slot->executable_length = -1;
  ProcEntry entry = ProcEntryOfId(process_id);
  if (wants_terminate) {
    // Pin the process first, so that every later check is about this very process.
    char path[24];
    std::snprintf(path, sizeof(path), "/proc/%u", process_id);
    slot->proc_dir = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (slot->proc_dir < 0) return nullptr;
    entry = ProcEntryOfDirectory(slot->proc_dir);
  }
  bool granted = true;
  if (wants_read) {
    // Without user memory (a kernel thread, or no process) there is nothing to read.
    ExecutableLinkResult link = ReadExecutableLink(entry, slot);
    granted = (link == LINK_READ || link == LINK_UNNAMED);
  }
  if (granted && wants_terminate) granted = MayTerminate(slot->proc_dir, &slot->ended);
  if (!granted) {
    if (slot->proc_dir >= 0) close(slot->proc_dir);
    slot->proc_dir = -1;
    return nullptr;
  }
  slot->access = desired_access;
  slot->process_id = process_id;
  slot->in_use = true;
  return slot;
}

BOOL TerminateProcess(HANDLE process, UINT /*exit_code*/) {
  // Linux lets no killer choose the exit status of the process it kills: the code is not
  // passed on; the process ends by SIGKILL.
  ProcessHandle* slot = HandleFromUser(process);
  if (slot == nullptr || slot->proc_dir < 0) return FALSE;
  // A process that has already ended cannot be terminated, as on Windows.
  if (slot->ended) return FALSE;
  return SendSignal(slot->proc_dir, SIGKILL) ? TRUE : FALSE;
}

BOOL CloseHandle(HANDLE object) {
  ProcessHandle* slot = HandleFromUser(object);
  if (slot == nullptr) return FALSE;
  if (slot->proc_dir >= 0) close(slot->proc_dir);
  slot->proc_dir = -1;
  slot->in_use = false;
  return TRUE;
}

DWORD GetCurrentProcessId() {
  // The ids Volmo enumerates and opens are those of the pid namespace that /proc belongs to,
  // which need not be Volmo's own: getpid() would then name some other process.
  static const DWORD own_id = ReadOwnProcId();
  return own_id;
}

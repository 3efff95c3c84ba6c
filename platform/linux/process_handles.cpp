// Process handles of our Linux layer, and the rights they carry.
//
// Rights map to the kernel's own checks. Query information and memory read are granted when
// the caller may read /proc/ID/exe (the ptrace read check); a query-only handle needs no
// descriptor, since the executable link is read once, at the open. Terminate is decided by
// process_signals.cpp. A handle with terminate rights holds a descriptor of the process's /proc
// directory: it pins the process that /proc showed under the id, and everything read for the
// handle is read through it.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "platform/linux/proc_files.h"
#include "platform/linux/process_handles.h"
#include "platform/linux/process_names.h"
#include "platform/linux/process_signals.h"

namespace {

// Handles live in a small fixed table, so that opening a process allocates nothing.
const int HANDLE_SLOTS = 32;
ProcessHandle g_handles[HANDLE_SLOTS];

ProcessHandle* TakeFreeSlot() {
  for (ProcessHandle& slot : g_handles) {
    if (!slot.in_use) return &slot;
  }
  return nullptr;
}

// A handle is a small multiple of four, as Windows gives them out: the slot's index plus one,
// times four. Telling whether a value is one of ours is then a shift and a compare, which every
// call on a handle pays.
const std::uintptr_t HANDLE_STEP = 4;

HANDLE HandleOfSlot(const ProcessHandle* slot) {
  const std::uintptr_t index = static_cast<std::uintptr_t>(slot - g_handles);
  return reinterpret_cast<HANDLE>((index + 1) * HANDLE_STEP);
}

}  // namespace

ProcessHandle* HandleFromUser(HANDLE handle) {
  const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle);
  // The null handle wraps round to an index far beyond the table.
  const std::uintptr_t index = value / HANDLE_STEP - 1;
  if (value % HANDLE_STEP != 0 || index >= HANDLE_SLOTS) return nullptr;
  ProcessHandle* slot = &g_handles[index];
  return slot->in_use ? slot : nullptr;
}

HANDLE OpenProcess(DWORD desired_access, BOOL /*inherit_handle*/, DWORD process_id) {
  // Handles are never inherited: their descriptors are close-on-exec.
  if (process_id == 0 || process_id > static_cast<DWORD>(INT_MAX)) return nullptr;
  ProcessHandle* slot = TakeFreeSlot();
  if (slot == nullptr) return nullptr;
  const bool wants_terminate = (desired_access & PROCESS_TERMINATE) != 0;
  const bool wants_read = (desired_access & (PROCESS_QUERY_INFORMATION | PROCESS_VM_READ)) != 0;

  slot->access = desired_access;
  slot->process_id = process_id;
  slot->proc_dir = -1;
  slot->pidfd = -1;
  slot->signal_by_id = false;
  slot->start_time = 0;
  slot->executable_length = -1;
  ProcEntry entry = ProcEntryOfId(process_id);
  if (wants_terminate) {
    // Pin the process first, so that every later check is about this very process.
    slot->proc_dir = open(entry.prefix, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (slot->proc_dir < 0) {
      // /proc may hide a process that we may still signal (hidepid); a handle that is to read
      // nothing can do without it.
      if (wants_read || !GrantTerminateUnseen(slot)) return nullptr;
      slot->in_use = true;
      return HandleOfSlot(slot);
    }
    entry = ProcEntryOfDirectory(slot->proc_dir);
  }
  bool granted = true;
  if (wants_read) {
    // Without user memory (a kernel thread, or no process) there is nothing to read.
    ExecutableLinkResult link = ReadExecutableLink(entry, slot);
    granted = (link == LINK_READ || link == LINK_UNNAMED);
  }
  if (granted && wants_terminate) granted = GrantTerminate(slot);
  if (!granted) {
    if (slot->proc_dir >= 0) close(slot->proc_dir);
    slot->proc_dir = -1;
    return nullptr;
  }
  slot->in_use = true;
  return HandleOfSlot(slot);
}

BOOL TerminateProcess(HANDLE process, UINT /*exit_code*/) {
  // Linux lets no killer choose the exit status of the process it kills: the code is not
  // passed on; the process ends by SIGKILL.
  ProcessHandle* slot = HandleFromUser(process);
  if (slot == nullptr || (slot->proc_dir < 0 && slot->pidfd < 0)) return FALSE;
  // A process that has already ended cannot be terminated, as on Windows: SendTermination
  // looks right before the signal.
  return SendTermination(*slot) ? TRUE : FALSE;
}

BOOL CloseHandle(HANDLE object) {
  ProcessHandle* slot = HandleFromUser(object);
  if (slot == nullptr) return FALSE;
  if (slot->proc_dir >= 0) close(slot->proc_dir);
  if (slot->pidfd >= 0) close(slot->pidfd);
  slot->proc_dir = -1;
  slot->pidfd = -1;
  slot->in_use = false;
  return TRUE;
}

DWORD GetCurrentProcessId() {
  // The ids Volmo enumerates and opens are those of the pid namespace that /proc belongs to,
  // which need not be Volmo's own: getpid() would then name some other process.
  static const DWORD own_id = ReadOwnProcId();
  return own_id;
}

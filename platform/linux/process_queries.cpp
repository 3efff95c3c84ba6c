// What an open process handle of our Linux layer says about its process: which process it is,
// and whether it has ended and with what code.
#include <sys/wait.h>

#include "platform/linux/proc_files.h"
#include "platform/linux/process_handles.h"
#include "platform/linux/process_signals.h"

namespace {

// The exit code of an ended process, pinned by proc_dir, from its stat: the status that its
// parent's wait would give (readable with the query rights that the handle holds). A process
// that a signal ended gets 128 plus the signal's number, as shells report it.
bool ReadExitCode(int proc_dir, DWORD* exit_code) {
  ProcStat stat;
  if (!ReadProcStat(proc_dir, &stat) || stat.exit_code < 0) return false;
  const int status = stat.exit_code;
  *exit_code =
      static_cast<DWORD>(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
  return true;
}

}  // namespace

DWORD GetProcessId(HANDLE process) {
  // Linux opens a process only by its exact id: the id a handle was opened by is its process's.
  const ProcessHandle* handle = HandleFromUser(process);
  return handle != nullptr ? handle->process_id : 0;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exit_code) {
  const ProcessHandle* handle = HandleFromUser(process);
  // Whether the process has ended can be read for a handle that pins it, one with terminate
  // rights, and is read at each call: it may have ended since the open. Query rights are
  // needed, as on Windows.
  if (handle == nullptr || handle->proc_dir < 0 ||
      (handle->access & PROCESS_QUERY_INFORMATION) == 0) {
    return FALSE;
  }
  if (!HasPinnedProcessEnded(*handle)) {
    *exit_code = STILL_ACTIVE;
    return TRUE;
  }
  return ReadExitCode(handle->proc_dir, exit_code) ? TRUE : FALSE;
}

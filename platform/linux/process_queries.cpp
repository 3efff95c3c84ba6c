// What an open process handle of our Linux layer says about its process: which process it is,
// its executable's path, whether it has ended and with what code, and whether it is critical.
#include <sys/wait.h>

#include <cstring>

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

BOOL QueryFullProcessImageNameA(HANDLE process, DWORD /*flags*/, char* name, DWORD* size) {
  const ProcessHandle* handle = HandleFromUser(process);
  if (handle == nullptr || (handle->access & PROCESS_QUERY_INFORMATION) == 0 ||
      handle->executable_length < 0 || name == nullptr || size == nullptr) {
    return FALSE;
  }
  const DWORD length = static_cast<DWORD>(handle->executable_length);
  if (length >= *size) return FALSE;
  std::memcpy(name, handle->executable, length);
  name[length] = '\0';
  *size = length;
  return TRUE;
}

BOOL GetProcessTimes(HANDLE /*process*/, FILETIME* /*creation_time*/, FILETIME* /*exit_time*/,
                     FILETIME* /*kernel_time*/, FILETIME* /*user_time*/) {
  return FALSE;
}

BOOL IsProcessCritical(HANDLE process, PBOOL critical) {
  const ProcessHandle* handle = HandleFromUser(process);
  if (handle == nullptr || (handle->access & PROCESS_QUERY_INFORMATION) == 0) return FALSE;
  *critical = FALSE;
  return TRUE;
}

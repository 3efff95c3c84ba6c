// kernel32 answers from Windows 8.1 on; before it, the same answer comes from the process
// information that ntdll gives, ProcessBreakOnTermination. Neither is imported, so that Volmo
// starts on Windows 7 SP1.
#include "platform/windows/process_criticality.h"

#include <windows.h>
// windows.h must come first: winternl.h builds on its types.
#include <winternl.h>

#include "platform/windows/system_function.h"

namespace {

// The process information class that tells whether a process is critical, as a ULONG.
const PROCESSINFOCLASS PROCESS_BREAK_ON_TERMINATION = static_cast<PROCESSINFOCLASS>(29);

}  // namespace

BOOL IsProcessCritical(HANDLE process, PBOOL critical) {
  typedef BOOL(WINAPI * IsProcessCriticalFunction)(HANDLE, PBOOL);
  const IsProcessCriticalFunction is_critical = GetSystemFunction<IsProcessCriticalFunction>(
      GetModuleHandleW(L"kernel32.dll"), "IsProcessCritical");
  if (is_critical != nullptr) return is_critical(process, critical);

  typedef NTSTATUS(NTAPI * QueryInformationFunction)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG,
                                                     PULONG);
  const QueryInformationFunction query = GetSystemFunction<QueryInformationFunction>(
      GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess");
  ULONG break_on_termination = 0;
  if (query == nullptr || query(process, PROCESS_BREAK_ON_TERMINATION, &break_on_termination,
                                sizeof(break_on_termination), nullptr) < 0) {
    return FALSE;
  }
  *critical = break_on_termination != 0 ? TRUE : FALSE;
  return TRUE;
}

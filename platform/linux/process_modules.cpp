// The module services of our Linux layer: a process's one module is its executable, whose path
// the handle took from /proc/ID/exe when it was opened for query and memory read. The path
// itself is a process query (process_queries.cpp).
#include "platform/linux/process_handles.h"

BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD size_bytes, DWORD* bytes_needed) {
  ProcessHandle* handle = HandleFromUser(process);
  const DWORD read_rights = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;
  if (handle == nullptr || (handle->access & read_rights) != read_rights) return FALSE;
  if (handle->executable_length < 0) return FALSE;
  if (bytes_needed != nullptr) *bytes_needed = sizeof(HMODULE);
  if (modules != nullptr && size_bytes >= sizeof(HMODULE)) modules[0] = EXECUTABLE_MODULE;
  return TRUE;
}

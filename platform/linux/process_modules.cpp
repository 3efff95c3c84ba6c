// The module services of our Linux layer: a process's one module is its executable, whose path
// the handle took from /proc/ID/exe when it was opened for query and memory read.
#include <cstring>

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

DWORD GetModuleBaseNameA(HANDLE process, HMODULE module, char* base_name, DWORD size) {
  ProcessHandle* handle = HandleFromUser(process);
  const DWORD read_rights = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;
  if (handle == nullptr || (handle->access & read_rights) != read_rights) return 0;
  if (module != nullptr && module != EXECUTABLE_MODULE) return 0;
  if (handle->executable_length < 0 || base_name == nullptr || size == 0) return 0;

  const char* path = handle->executable;
  const size_t length = static_cast<size_t>(handle->executable_length);
  const char* slash = static_cast<const char*>(memrchr(path, '/', length));
  const size_t start = slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
  size_t name_length = length - start;
  if (name_length > size - 1) name_length = size - 1;
  std::memcpy(base_name, path + start, name_length);
  base_name[name_length] = '\0';
  return static_cast<DWORD>(name_length);
}

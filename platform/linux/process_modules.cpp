// The module services of our Linux layer: a process's one module is its executable, whose path
// the handle took from /proc/ID/exe when it was opened for query and memory read. The path
// itself is a process query (process_queries.cpp).
#include "platform/linux/process_handles.h"

namespace {

// The one module token that EnumProcessModules hands out: the process's executable. Its value
// only has to differ from every other pointer, so it is the address of an object of its own.
const char EXECUTABLE_MODULE_OBJECT = 0;
HMODULE const EXECUTABLE_MODULE =
    reinterpret_cast<HMODULE>(const_cast<char*>(&EXECUTABLE_MODULE_OBJECT));

// Query information and memory read, which the module services need, as on Windows.
const DWORD READ_RIGHTS = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;

}  // namespace

BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD size_bytes, DWORD* bytes_needed) {
  ProcessHandle* handle = HandleFromUser(process);
  if (handle == nullptr || (handle->access & READ_RIGHTS) != READ_RIGHTS) return FALSE;
  if (handle->executable_length < 0) return FALSE;
  if (bytes_needed != nullptr) *bytes_needed = sizeof(HMODULE);
  if (modules != nullptr && size_bytes >= sizeof(HMODULE)) modules[0] = EXECUTABLE_MODULE;
  return TRUE;
}

// The module services of our Linux layer: a process's one module is its executable, whose path
// the handle took from /proc/ID/exe when it was opened for query and memory read.
#include <cstring>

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

DWORD GetModuleBaseNameA(HANDLE process, HMODULE module, char* base_name, DWORD size) {
  ProcessHandle* handle = HandleFromUser(process);
  if (handle == nullptr || (handle->access & READ_RIGHTS) != READ_RIGHTS) return 0;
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

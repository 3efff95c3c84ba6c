// A function of a loaded system library, found by its name at run time: for what only later
// Windows versions have, which an import would demand of every Windows that starts Volmo.
#ifndef VOLMO_PLATFORM_WINDOWS_SYSTEM_FUNCTION_H
#define VOLMO_PLATFORM_WINDOWS_SYSTEM_FUNCTION_H

#include <windows.h>

// The function that library exports under name, as a pointer of type Function; nullptr when the
// library is not loaded or has no such export.
template <typename Function>
Function GetSystemFunction(HMODULE library, const char* name) {
  if (library == nullptr) return nullptr;
  // Through the one function type that converts to any other without complaint.
  typedef void (*AnyFunction)();
  return reinterpret_cast<Function>(reinterpret_cast<AnyFunction>(GetProcAddress(library, name)));
}

#endif

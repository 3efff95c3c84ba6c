// The system's own text of an argument, on Linux: its bytes, as they are.
#include <cstring>

#include "process/process_services.h"

BOOL GetArgumentNativeText(const char* argument, NATIVECHAR* text, DWORD size) {
  const size_t length = std::strlen(argument);
  if (length >= size) return FALSE;
  std::memcpy(text, argument, length + 1);
  return TRUE;
}

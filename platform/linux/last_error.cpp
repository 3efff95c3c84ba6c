// The last error of our Linux layer, and the text of each code.
#include "platform/linux/last_error.h"

#include <cstring>

namespace {

thread_local DWORD g_last_error = 0;

const char* ErrorText(DWORD error) {
  if (error == ERROR_NOT_PROC_FILE_SYSTEM) return "/proc is not a proc file system";
  return std::strerror(static_cast<int>(error));
}

}  // namespace

void SetLastError(DWORD error) { g_last_error = error; }

DWORD GetLastError() { return g_last_error; }

DWORD FormatMessageA(DWORD flags, const void* /*source*/, DWORD message_id, DWORD /*language_id*/,
                     char* buffer, DWORD size, va_list* /*arguments*/) {
  if ((flags & ~FORMAT_MESSAGE_IGNORE_INSERTS) != FORMAT_MESSAGE_FROM_SYSTEM) return 0;
  const char* text = ErrorText(message_id);
  const size_t length = std::strlen(text);
  if (length >= size) return 0;
  std::memcpy(buffer, text, length + 1);
  return static_cast<DWORD>(length);
}

// The Win32 console services on Linux, where there is no console: a terminal is a file that
// takes bytes, and the program's bytes reach it as they are. So standard output is never a
// console (GetConsoleMode fails on it), and what only a console needs is refused.
#include "platform/linux/win32_api.h"

namespace {

// The one standard handle that the program asks for. It is never opened, so never closed.
char g_standard_output;

}  // namespace

HANDLE GetStdHandle(DWORD std_handle) {
  return std_handle == STD_OUTPUT_HANDLE ? &g_standard_output : nullptr;
}

BOOL GetConsoleMode(HANDLE /*console*/, DWORD* /*mode*/) { return FALSE; }

BOOL WriteConsoleW(HANDLE /*console*/, const void* /*buffer*/, DWORD /*units*/,
                   DWORD* units_written, void* /*reserved*/) {
  if (units_written != nullptr) *units_written = 0;
  return FALSE;
}

int MultiByteToWideChar(UINT /*code_page*/, DWORD /*flags*/, const char* /*text*/, int /*length*/,
                        WCHAR* /*wide*/, int /*wide_units*/) {
  return 0;
}

int WideCharToMultiByte(UINT /*code_page*/, DWORD /*flags*/, const WCHAR* /*wide*/,
                        int /*wide_units*/, char* /*text*/, int /*length*/,
                        const char* /*default_char*/, PBOOL /*used_default_char*/) {
  return 0;
}

// Our own declarations of the Win32 operations that Volmo calls, for platforms that are not
// Windows. The names, types and meanings follow the Windows interface, so the program's code
// compiles unchanged on both; the Linux implementation lives beside this header:
//
//   function                      file                  where the Linux meaning differs
//   EnumProcesses                 proc_scan.cpp         the numeric entries of /proc, a fresh
//                                                       pass each call; fails without /proc
//   OpenProcess, CloseHandle,     process_handles.cpp   read rights: the ptrace read check on
//   TerminateProcess,                                   /proc/ID/exe (process_names.cpp);
//   GetCurrentProcessId                                 terminate: the right to signal
//                                                       (process_signals.cpp), by SIGKILL, and
//                                                       the exit code is not passed on; ids are
//                                                       those of the /proc that Volmo reads
//   EnumProcessModules,           process_modules.cpp   one module: the executable, named by
//   GetModuleBaseNameA                                  its /proc/ID/exe link
//   GetProcessId,                 process_queries.cpp   the exit code of a process a signal
//   GetExitCodeProcess                                  ended is 128 plus the signal's number
//   GetLastError, FormatMessageA  last_error.cpp        codes are errno values; texts strerror's
//   GetModuleHandleA,             version_api.cpp       the version block is an ELF section of
//   GetModuleFileNameA,           (version_block.cpp)   the executable, found through
//   GetFileVersionInfoSizeA,                            /proc/self/exe
//   GetFileVersionInfoA,
//   VerQueryValueA
//   GetStdHandle, GetConsoleMode, console.cpp           a terminal is a file: never a console
//   WriteConsoleW,
//   MultiByteToWideChar
#ifndef VOLMO_PLATFORM_LINUX_WIN32_API_H
#define VOLMO_PLATFORM_LINUX_WIN32_API_H

#include <cstdarg>
#include <cstdint>

typedef std::uint32_t DWORD;
typedef int BOOL;
typedef BOOL* PBOOL;
typedef unsigned int UINT;
typedef void* HANDLE;
typedef struct VolmoModuleToken* HMODULE;
typedef char16_t WCHAR;  // a UTF-16 unit

// A time as Windows counts it: 100-nanosecond steps since 1601, in two halves.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAX_PATH 260

#define PROCESS_TERMINATE 0x0001
#define PROCESS_VM_READ 0x0010
#define PROCESS_QUERY_INFORMATION 0x0400

#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000

// The exit code that GetExitCodeProcess gives for a process that has not ended.
#define STILL_ACTIVE 259

// Process services (kernel32 and psapi on Windows).
// Fails, and sets the last error, when /proc cannot be opened, is not a proc file system or
// cannot be read to its end: without it no process can be seen.
BOOL EnumProcesses(DWORD* process_ids, DWORD size_bytes, DWORD* bytes_returned);
HANDLE OpenProcess(DWORD desired_access, BOOL inherit_handle, DWORD process_id);
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD size_bytes, DWORD* bytes_needed);
// The full path of the process's executable, as the handle read it at its open (query and read
// rights); *size is the buffer's size in bytes, and becomes the path's length without its zero.
// FALSE when the path does not fit.
BOOL QueryFullProcessImageNameA(HANDLE process, DWORD flags, char* name, DWORD* size);
BOOL TerminateProcess(HANDLE process, UINT exit_code);
DWORD GetProcessId(HANDLE process);
BOOL GetExitCodeProcess(HANDLE process, DWORD* exit_code);
// Not given: the layer keeps no process times, and always fails. Its exit codes tell an ended
// process exactly (0 to 255, or 128 plus a signal), never STILL_ACTIVE.
BOOL GetProcessTimes(HANDLE process, FILETIME* creation_time, FILETIME* exit_time,
                     FILETIME* kernel_time, FILETIME* user_time);
// No process that a handle can be had for is critical: the one process whose end stops the
// system, the init of Volmo's namespace, is refused at the open already.
BOOL IsProcessCritical(HANDLE process, PBOOL critical);
BOOL CloseHandle(HANDLE object);
DWORD GetCurrentProcessId();

// Error reporting (kernel32 on Windows). A function whose failure sets the code says so; the
// codes are errno values, and codes of the layer's own have bit 29 set, as Windows keeps for
// codes that are not the system's. FormatMessageA takes FORMAT_MESSAGE_FROM_SYSTEM (with
// FORMAT_MESSAGE_IGNORE_INSERTS) only, and writes the code's text, zero-terminated, into buffer
// (size bytes); it returns the text's length, or 0 when it did not fit.
DWORD GetLastError();
DWORD FormatMessageA(DWORD flags, const void* source, DWORD message_id, DWORD language_id,
                     char* buffer, DWORD size, va_list* arguments);

// Module and version-information services (kernel32 and version on Windows).
HMODULE GetModuleHandleA(const char* module_name);
DWORD GetModuleFileNameA(HMODULE module, char* file_name, DWORD size);
DWORD GetFileVersionInfoSizeA(const char* file_name, DWORD* handle);
BOOL GetFileVersionInfoA(const char* file_name, DWORD handle, DWORD size, void* data);
BOOL VerQueryValueA(const void* block, const char* sub_block, void** buffer, UINT* length);

// Console services (kernel32 on Windows). Linux has no console object: a terminal is a file
// that takes bytes, so standard output is never a console here, and the UTF-16 text that a
// console would take is never made.
#define STD_OUTPUT_HANDLE (static_cast<DWORD>(-11))
#define CP_ACP 0
HANDLE GetStdHandle(DWORD std_handle);
BOOL GetConsoleMode(HANDLE console, DWORD* mode);
BOOL WriteConsoleW(HANDLE console, const void* buffer, DWORD units, DWORD* units_written,
                   void* reserved);
int MultiByteToWideChar(UINT code_page, DWORD flags, const char* text, int length, WCHAR* wide,
                        int wide_units);
int WideCharToMultiByte(UINT code_page, DWORD flags, const WCHAR* wide, int wide_units, char* text,
                        int length, const char* default_char, PBOOL used_default_char);

#endif

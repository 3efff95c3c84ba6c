// A fake process table that the unit tests link in place of the platform layer. It answers the
// process services from a table the test fills in, and records every call, so that tests can
// check the exact calls the program makes and that every handle it opens is closed.
#ifndef VOLMO_TESTS_FAKE_PROCESS_TABLE_H
#define VOLMO_TESTS_FAKE_PROCESS_TABLE_H

#include <string>
#include <vector>

#include "platform/process_services.h"

struct FakeProcess {
  DWORD id = 0;
  std::string name;
  bool grants_read = true;       // query information and memory read
  bool grants_terminate = true;  // terminate
  bool modules_readable = true;
  bool image_name_fails = false;  // QueryFullProcessImageName fails, after scribbling
  bool terminate_refused = false;
  // The process has exited, but a handle to it is still held somewhere: it opens, its exit time
  // and exit code show that it has ended; termination then "succeeds" and does nothing, as under
  // Wine.
  bool ended = false;
  DWORD exit_code = 0;         // when ended: 259 (STILL_ACTIVE) is a code a process may exit with
  bool times_readable = true;  // GetProcessTimes answers (query rights needed too)
  bool critical = false;       // the system marks it critical (IsProcessCritical)
  // When not empty, every open after the first finds this name under the id: the process
  // ended and another took its id.
  std::string name_after_first_open;
  // Windows: the UTF-16 name of its image that QueryFullProcessImageNameW gives, where it is not
  // the 8-bit name widened unit for unit (a name beyond the code page).
  std::u16string wide_name;
};

enum FakeCallKind { FAKE_ENUM, FAKE_OPEN, FAKE_CLOSE, FAKE_TERMINATE };

struct FakeCall {
  FakeCallKind kind;
  DWORD id;      // the process id (FAKE_ENUM: the buffer size in bytes)
  DWORD access;  // FAKE_OPEN: the access asked for
  UINT exit_code;
  bool succeeded;
};

// A process of that id and name that grants every right and reads normally.
FakeProcess FakeNamedProcess(DWORD id, const std::string& name);

void FakeReset();
void FakeAddProcess(const FakeProcess& process);
void FakeAddProcesses(DWORD first_id, int count, const std::string& name_prefix);
void FakeSetOwnProcessId(DWORD id);
// With an error other than 0 the enumeration fails and sets the last error to it, and
// FormatMessageA gives system_text as that code's text (an empty text: the code has none, and
// FormatMessageA fails). 0 makes the enumeration succeed again.
void FakeSetEnumerationError(DWORD error, const std::string& system_text = "");
// Opens as Windows does: an id whose two low bits are set opens the process of the id with
// those bits clear (317 opens 316), for processes whose ids are multiples of 4.
void FakeSetOpenIgnoresLowBits(bool ignores);
// Bytes added to the count the enumeration reports, to model a count that is not whole ids.
void FakeSetExtraBytesReported(DWORD extra);

// The folder that every fake process's image lies in: its full path is the folder and its name.
extern const char FAKE_IMAGE_FOLDER[];

// The module and version services. By default the executable is "C:\\volmo\\volmo.exe" and
// its version information holds FileVersion "1, 0, 0, 2" under the string table "0c0904b0".
enum FakeVersionFault {
  FAKE_VERSION_OK,
  FAKE_PATH_FAILS,       // GetModuleFileNameA reads nothing
  FAKE_PATH_TRUNCATED,   // GetModuleFileNameA fills the buffer: the path did not fit
  FAKE_NO_VERSION_INFO,  // GetFileVersionInfoSizeA reports 0
  FAKE_NO_FILE_VERSION,  // the block has no FileVersion under "0c0904b0"
};
void FakeSetVersion(const std::string& file_version, FakeVersionFault fault = FAKE_VERSION_OK);
void FakeSetModulePath(const std::string& path);
// Every sub-block path that VerQueryValueA was asked for, and the paths the version library
// was given.
const std::vector<std::string>& FakeVersionQueries();
const std::vector<std::string>& FakeVersionFilePaths();

// The console. Standard output is a console only when a test says so; WriteConsoleW then
// records the UTF-16 text that reaches the console, or refuses it. On Linux the fake's ANSI
// code page is Latin-1 (MultiByteToWideChar widens each byte); the Windows build converts
// with the system's own.
void FakeSetConsole(bool is_console);
void FakeSetConsoleWriteFails(bool fails);
const std::u16string& FakeConsoleText();

const std::vector<FakeCall>& FakeCalls();
std::vector<FakeCall> FakeCallsOf(FakeCallKind kind);
std::vector<DWORD> FakeTerminatedIds();
int FakeOpenHandleCount();
int FakeMostHandlesOpenAtOnce();

#endif

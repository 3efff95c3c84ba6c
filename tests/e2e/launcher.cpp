// A Windows program for the end-to-end tests under Wine: starts a program through CreateProcessW
// with an exact UTF-16 command line, which neither a Unix shell nor Wine's loader would hand on
// unchanged (Wine quotes each argument anew), and exits with that program's exit code. Standard
// output and standard error are handed down.
//   volmo_launcher run PROGRAM COMMAND_LINE
//   volmo_launcher ended PROGRAM COMMAND_LINE [EXIT_CODE]
//   volmo_launcher suspended PROGRAM COMMAND_LINE
//   volmo_launcher load LIBRARY
// PROGRAM (a Windows path) and COMMAND_LINE are UTF-8 written as hexadecimal digits, so that
// their way through Wine's own command line changes nothing.
// "ended" first starts a copy of the launcher that exits at once (with EXIT_CODE, 0 unless
// given), waits for its end and keeps its handle, says "ended ID", then runs COMMAND_LINE with
// " ID" appended: the program started meets a process that has ended but is still held open.
// "suspended" starts a copy of the launcher suspended, before its loader has run, says
// "suspended ID", runs COMMAND_LINE with " ID" appended, then says "child ended" when the copy
// has ended by then or "child running" when it has not, and ends it.
// "load" loads LIBRARY by its bare name, as an import would be, and exits 0 when it loaded.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const DWORD WAIT_MILLISECONDS = 120000;

std::wstring WideFromHex(const char* hex) {
  std::string utf8;
  for (size_t i = 0; hex[i] != 0 && hex[i + 1] != 0; i += 2) {
    char pair[3] = {hex[i], hex[i + 1], 0};
    utf8 += static_cast<char>(std::strtoul(pair, nullptr, 16));
  }
  if (utf8.empty()) return std::wstring();
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], units);
  return wide;
}

// Starts program with the command line, the standard handles handed down; null on failure.
// flags: CreateProcessW's creation flags.
HANDLE Start(const std::wstring& program, std::wstring command_line, DWORD flags = 0) {
  STARTUPINFOW startup;
  std::memset(&startup, 0, sizeof(startup));
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  PROCESS_INFORMATION started;
  if (!CreateProcessW(program.c_str(), &command_line[0], nullptr, nullptr, TRUE, flags, nullptr,
                      nullptr, &startup, &started)) {
    std::fprintf(stderr, "launcher: cannot start the program (%lu)\n", GetLastError());
    return nullptr;
  }
  CloseHandle(started.hThread);
  return started.hProcess;
}

// Waits for the process to end and gives its exit code; 1 when it does not end in time.
int WaitForExitCode(HANDLE process) {
  DWORD code = 1;
  if (WaitForSingleObject(process, WAIT_MILLISECONDS) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process, &code)) {
    std::fprintf(stderr, "launcher: the program did not end\n");
    code = 1;
  }
  return static_cast<int>(code);
}

int Run(const std::wstring& program, const std::wstring& command_line) {
  HANDLE process = Start(program, command_line);
  if (process == nullptr) return 1;
  const int code = WaitForExitCode(process);
  CloseHandle(process);
  return code;
}

// Starts a copy of this launcher that exits with exit_code, with creation flags.
HANDLE StartCopy(const std::wstring& exit_code, DWORD flags) {
  wchar_t self[MAX_PATH];
  if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return nullptr;
  return Start(self, L"volmo_launcher exit " + exit_code, flags);
}

// Runs the program beside a process of our own that has ended with exit_code and whose handle
// we hold.
int RunBesideAnEndedProcess(const std::wstring& program, const std::wstring& command_line,
                            const std::wstring& exit_code) {
  HANDLE ended = StartCopy(exit_code, 0);
  if (ended == nullptr) return 1;
  int code = WaitForExitCode(ended);
  if (code == std::stoi(exit_code)) {
    const DWORD id = GetProcessId(ended);
    std::printf("ended %lu\n", id);
    std::fflush(stdout);
    code = Run(program, command_line + L" " + std::to_wstring(id));
  }
  CloseHandle(ended);
  return code;
}

// Runs the program beside a process of our own that is suspended before its loader has run.
int RunBesideASuspendedProcess(const std::wstring& program, const std::wstring& command_line) {
  HANDLE suspended = StartCopy(L"0", CREATE_SUSPENDED);
  if (suspended == nullptr) return 1;
  const DWORD id = GetProcessId(suspended);
  std::printf("suspended %lu\n", id);
  std::fflush(stdout);
  const int code = Run(program, command_line + L" " + std::to_wstring(id));
  const bool ended = WaitForSingleObject(suspended, 0) == WAIT_OBJECT_0;
  std::printf("child %s\n", ended ? "ended" : "running");
  std::fflush(stdout);
  if (!ended) TerminateProcess(suspended, 1);
  WaitForSingleObject(suspended, WAIT_MILLISECONDS);
  CloseHandle(suspended);
  return code;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 3 && std::strcmp(argv[1], "exit") == 0) return std::atoi(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "load") == 0) {
    HMODULE library = LoadLibraryA(argv[2]);
    if (library == nullptr) return 1;
    FreeLibrary(library);
    return 0;
  }
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr,
                 "usage: volmo_launcher run|ended|suspended PROGRAM-HEX COMMAND-LINE-HEX [CODE]\n");
    return 1;
  }
  const std::wstring program = WideFromHex(argv[2]);
  const std::wstring command_line = WideFromHex(argv[3]);
  if (std::strcmp(argv[1], "run") == 0) return Run(program, command_line);
  if (std::strcmp(argv[1], "ended") == 0) {
    const std::string exit_code = argc == 5 ? argv[4] : "0";
    return RunBesideAnEndedProcess(program, command_line,
                                   std::wstring(exit_code.begin(), exit_code.end()));
  }
  if (std::strcmp(argv[1], "suspended") == 0) {
    return RunBesideASuspendedProcess(program, command_line);
  }
  return 1;
}

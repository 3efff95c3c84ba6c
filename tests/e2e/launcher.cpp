// A Windows program for the end-to-end tests under Wine: starts a program through CreateProcessW
// with an exact UTF-16 command line, which neither a Unix shell nor Wine's loader would hand on
// unchanged (Wine quotes each argument anew), and exits with that program's exit code. Standard
// output and standard error are handed down.
//   volmo_launcher run PROGRAM COMMAND_LINE
//   volmo_launcher ended PROGRAM COMMAND_LINE
// PROGRAM (a Windows path) and COMMAND_LINE are UTF-8 written as hexadecimal digits, so that
// their way through Wine's own command line changes nothing.
// "ended" first starts a copy of the launcher that exits at once, waits for its end and keeps
// its handle, says "ended ID", then runs COMMAND_LINE with " ID" appended: the program started
// meets a process that has ended but is still held open.
#include <windows.h>

#include <cstdio>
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
HANDLE Start(const std::wstring& program, std::wstring command_line) {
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
  if (!CreateProcessW(program.c_str(), &command_line[0], nullptr, nullptr, TRUE, 0, nullptr,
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

// Runs the program beside a process of our own that has ended and whose handle we hold.
int RunBesideAnEndedProcess(const std::wstring& program, const std::wstring& command_line) {
  wchar_t self[MAX_PATH];
  if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return 1;
  HANDLE ended = Start(self, L"volmo_launcher exit");
  if (ended == nullptr) return 1;
  int code = WaitForExitCode(ended);
  if (code == 0) {
    const DWORD id = GetProcessId(ended);
    std::printf("ended %lu\n", id);
    std::fflush(stdout);
    code = Run(program, command_line + L" " + std::to_wstring(id));
  }
  CloseHandle(ended);
  return code;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 2 && std::strcmp(argv[1], "exit") == 0) return 0;
  if (argc != 4) {
    std::fprintf(stderr, "usage: volmo_launcher run|ended PROGRAM-HEX COMMAND-LINE-HEX\n");
    return 1;
  }
  const std::wstring program = WideFromHex(argv[2]);
  const std::wstring command_line = WideFromHex(argv[3]);
  if (std::strcmp(argv[1], "run") == 0) return Run(program, command_line);
  if (std::strcmp(argv[1], "ended") == 0) return RunBesideAnEndedProcess(program, command_line);
  return 1;
}

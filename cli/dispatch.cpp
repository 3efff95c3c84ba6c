#include "cli/dispatch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/version_banner.h"
#include "platform/standard_output.h"
#include "process/kill_command.h"
#include "process/process_list.h"
#include "process/text_compare.h"

void PrintUsage() {
  PrintOutput("Usage: Volmo [command] ...\n");
  PrintOutput("   Volmo -l                                 - list processes\n");
  PrintOutput("   Volmo -k [ProcessID | ProcessName]       - kill process\n");
}

// The exit status of a run whose output could not all be written.
static const int OUTPUT_FAILED = -4;

// The exit status of a command line that names no command: the usage shown without a command,
// and an unknown command word, which a script must not take for success.
static const int NO_COMMAND = 1;

// The words people type first to ask a program how it is used. "/?" is the Windows habit.
static bool IsHelpWord(const NATIVECHAR* word) {
  for (const char* help : {"-h", "--help", "-?", "/?"}) {
    if (EqualsIgnoringCase(word, help)) return true;
  }
  return false;
}

static void ShowVersionAndUsage() {
  ShowVersion(GetModuleHandleA(nullptr), "Volmo");
  PrintUsage();
}

// The command word is decided on the system's own text, what the user typed: on Windows the 8-bit
// text spells a full-width "－ｌ" or a typeset "‐l" (U+2010) as "-l", and neither is a command.
// The 8-bit text is only echoed.
static int RunCommand(int argc, char* argv[], NATIVECHAR* native_argv[]) {
  if (argc > 1 && argv[1] != nullptr && native_argv[1] != nullptr) {
    const NATIVECHAR* command = native_argv[1];
    if (EqualsIgnoringCase(command, "-l")) return ListProcesses();
    if (EqualsIgnoringCase(command, "-k")) {
      // Without a target there is nothing to kill: show how the command is written.
      if (argc < 3 || argv[2] == nullptr || native_argv[2] == nullptr) {
        PrintUsage();
        return NO_COMMAND;
      }
      return KillProcess(argv[2], native_argv[2]);
    }
    if (IsHelpWord(command)) {
      ShowVersionAndUsage();
      return 0;
    }
    PrintOutput("Unknown command: %s", argv[1]);
    return NO_COMMAND;
  }
  ShowVersionAndUsage();
  return NO_COMMAND;
}

// A listing cut short by a full disk, a closed pipe or a console that refused it must not look
// like a success to the script that reads it. Both writers share the one standard output
// buffer: what is still buffered is written now, and any write of the run that failed shows in
// its error state. The system's reason is known when this last write fails; an earlier
// failure has left only the error state.
static int CheckOutputWritten(int result) {
  const bool console_written = EndStandardOutput();
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (console_written && flushed && !std::ferror(stdout)) return result;
  std::fprintf(stderr, "Error: Writing standard output: %s\n",
               !console_written         ? "the console refused the text"
               : !flushed && error != 0 ? std::strerror(error)
                                        : "some output was lost");
  return result == 0 ? OUTPUT_FAILED : result;
}

int DispatchCommand(int argc, char* argv[], NATIVECHAR* native_argv[]) {
  BeginStandardOutput();
  return CheckOutputWritten(RunCommand(argc, argv, native_argv));
}

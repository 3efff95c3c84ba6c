// Command dispatch: the one place where the command line is read.
#ifndef VOLMO_CLI_DISPATCH_H
#define VOLMO_CLI_DISPATCH_H

#include "platform/process_services.h"

// Writes the three lines of the usage text.
void PrintUsage();

// Runs the command that the arguments select and returns the program's exit status:
// the command's own result for "-l" and "-k"; 0 for a help word ("-h", "--help", "-?", "/?"),
// which shows the banner and usage; 1 for the banner and usage shown when there is no command,
// for "-k" without a target, and for an unknown command word. When any of the output could not be
// written, it says so in one line on standard error, and a result of 0 becomes -4.
// native_argv holds the same arguments, position for position, in the system's own text (the
// UTF-16 that the user typed on Windows; on Linux the same bytes as argv).
int DispatchCommand(int argc, char* argv[], NATIVECHAR* native_argv[]);

#endif

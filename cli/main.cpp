// Volmo: lists the running processes and terminates one, by id or by executable name. On Linux
// the arguments are bytes, which are the system's own text as they stand.
#include "cli/dispatch.h"

int main(int argc, char* argv[]) { return DispatchCommand(argc, argv, argv); }

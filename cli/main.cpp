// Volmo: lists the running processes and terminates one, by id or by executable name. On Linux
// the arguments are bytes, which are the system's own text as they stand.
#include <cstdio>
#ifdef __GLIBC__
#include <stdio_ext.h>
#endif

#include "cli/dispatch.h"

int main(int argc, char* argv[]) {
#ifdef __GLIBC__
  // One thread prints, so standard output needs no lock around each print; glibc takes one
  // unless told, a good part of what a listing line costs.
  __fsetlocking(stdout, FSETLOCKING_BYCALLER);
#endif
  return DispatchCommand(argc, argv, argv);
}

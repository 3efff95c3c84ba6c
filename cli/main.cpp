// Volmo: lists the running processes and terminates one, by id or by executable name. On Linux
// the arguments are bytes, which are the system's own text as they stand.
#include <cerrno>
#include <cstdio>
#include <cstring>
#ifdef __GLIBC__
#include <stdio_ext.h>
#endif

#include "cli/dispatch.h"
#include "platform/linux/real_user.h"

int main(int argc, char* argv[]) {
  // Before anything is read or opened: a set-user-ID install must grant nothing.
  if (!RunAsRealUser()) {
    std::fprintf(stderr, "Error: Giving up set-user-ID or set-group-ID rights: %s\n",
                 std::strerror(errno));
    return 1;
  }
#ifdef __GLIBC__
  // One thread prints, so standard output needs no lock around each print; glibc takes one
  // unless told, a good part of what a listing line costs.
  __fsetlocking(stdout, FSETLOCKING_BYCALLER);
#endif
  return DispatchCommand(argc, argv, argv);
}

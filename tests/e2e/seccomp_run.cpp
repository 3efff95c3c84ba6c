// Runs a command with pidfd signals taken away (tests/e2e/pidfd_filter.h):
//   seccomp_run enosys|eperm|trap COMMAND [ARGUMENT...]
#include <unistd.h>

#include <cstdio>

#include "tests/e2e/pidfd_filter.h"

int main(int argc, char* argv[]) {
  if (argc < 3 || !FilterPidfdCalls(argv[1])) {
    std::fprintf(stderr, "usage: seccomp_run enosys|eperm|trap COMMAND [ARGUMENT...]\n");
    return 125;
  }
  execvp(argv[2], argv + 2);
  std::perror(argv[2]);
  return 127;
}

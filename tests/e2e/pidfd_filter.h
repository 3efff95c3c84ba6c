// A seccomp filter that takes pidfd signals away, as an old kernel or a container's filter
// does: pidfd_send_signal and pidfd_open fail with ENOSYS (a kernel before Linux 5.1), fail
// with EPERM (a profile written before the calls existed), or trap with SIGSYS.
#ifndef VOLMO_TESTS_E2E_PIDFD_FILTER_H
#define VOLMO_TESTS_E2E_PIDFD_FILTER_H

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#define VOLMO_AUDIT_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define VOLMO_AUDIT_ARCH AUDIT_ARCH_AARCH64
#endif

#ifndef SYS_pidfd_send_signal
#define SYS_pidfd_send_signal 424
#endif
#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif

// Installs the filter for the calling thread and everything it starts from then on. mode is
// "enosys", "eperm" or "trap"; false for any other, or when the kernel will not take it.
inline bool FilterPidfdCalls(const char* mode) {
#ifdef VOLMO_AUDIT_ARCH
  unsigned action = 0;
  if (std::strcmp(mode, "enosys") == 0) action = SECCOMP_RET_ERRNO | ENOSYS;
  if (std::strcmp(mode, "eperm") == 0) action = SECCOMP_RET_ERRNO | EPERM;
  if (std::strcmp(mode, "trap") == 0) action = SECCOMP_RET_TRAP;
  if (action == 0) return false;
  struct sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, VOLMO_AUDIT_ARCH, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_send_signal, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, action),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog filter = {static_cast<unsigned short>(sizeof(program) / sizeof(program[0])),
                              program};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
#else
  (void)mode;
  return false;
#endif
}

#endif

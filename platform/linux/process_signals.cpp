// The terminate right of our Linux layer, and the signal that carries it out.
//
// Terminate is granted when the caller may signal the process and the signal would take
// effect: the process is no kernel thread, no single thread of a process and not the init of
// our own pid namespace, and signal 0 reaches it. The signal goes by pidfd_send_signal through
// the descriptor that pins the process, so it reaches that very process even if its id has
// been reused since, whatever pid namespace Volmo runs in.
//
// Where the kernel gives us no pidfd signals (before Linux 5.1, or a seccomp filter that
// refuses or traps the call), the signal goes by kill(2) to the id instead, but only when the
// /proc we read is our own pid namespace's, so that the id means the same to the kernel; and
// only once the pinned process's start time, read again right before, is unchanged.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/linux/proc_files.h"
#include "platform/linux/process_signals.h"

#ifndef SYS_pidfd_send_signal
#define SYS_pidfd_send_signal 424
#endif
#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif
// The si_code of a SIGSYS that a seccomp filter raised (the kernel's value; glibc does not
// declare it).
#ifndef SYS_SECCOMP
#define SYS_SECCOMP 1
#endif

namespace {

// The kernel's task flag for kernel threads, the ninth field of /proc/ID/stat.
const unsigned long KERNEL_THREAD_FLAG = 0x00200000;

volatile sig_atomic_t g_call_trapped = 0;

// Notes a SIGSYS that a seccomp filter raised for a trapped call; any other SIGSYS (one that
// some other process sent) is no answer to the call and is ignored.
void NoteTrappedCall(int /*signal_number*/, siginfo_t* info, void* /*context*/) {
  if (info != nullptr && info->si_code == SYS_SECCOMP) g_call_trapped = 1;
}

// Makes a pidfd system call. A seccomp filter may trap it with SIGSYS, whose default action
// would end Volmo: for the call alone, SIGSYS is caught (and unblocked, as the kernel would
// otherwise end the process all the same), and a trapped call fails with ENOSYS.
long PidfdCall(long number, long first, long second) {
  struct sigaction catcher;
  std::memset(&catcher, 0, sizeof(catcher));
  catcher.sa_sigaction = NoteTrappedCall;
  catcher.sa_flags = SA_SIGINFO;
  sigemptyset(&catcher.sa_mask);
  struct sigaction previous;
  if (sigaction(SIGSYS, &catcher, &previous) != 0) return -1;
  sigset_t trap_signal, previous_mask;
  sigemptyset(&trap_signal);
  sigaddset(&trap_signal, SIGSYS);
  sigprocmask(SIG_UNBLOCK, &trap_signal, &previous_mask);
  g_call_trapped = 0;
  // Every argument goes as a long, the width of a register: the call takes a pointer and an
  // unsigned int after the first two.
  long result = syscall(number, first, second, 0L, 0L);
  int error = errno;
  if (g_call_trapped) {
    result = -1;
    error = ENOSYS;
  }
  sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
  sigaction(SIGSYS, &previous, nullptr);
  errno = error;
  return result;
}

// pidfd_send_signal takes a pidfd or a descriptor of a /proc/ID directory. On failure, errno
// says why.
bool SendSignal(int pin, int signal_number) {
  return PidfdCall(SYS_pidfd_send_signal, pin, signal_number) == 0;
}

enum SignalTarget {
  TARGET_GONE,
  TARGET_KERNEL_THREAD,
  TARGET_THREAD,
  TARGET_ENDED,
  TARGET_PROCESS
};

// What the pinned /proc entry is, from its stat: a kernel thread (which ignores every signal),
// one thread of a process (/proc answers to thread ids too, though it does not list them), a
// process that has ended but is not yet reaped (a zombie), or a process.
SignalTarget ReadSignalTarget(int proc_dir) {
  ProcStat stat;
  if (!ReadProcStat(proc_dir, &stat)) return TARGET_GONE;
  if (stat.flags & KERNEL_THREAD_FLAG) return TARGET_KERNEL_THREAD;
  // The signal sent to the parent at exit is -1 for every thread but the first.
  if (stat.exit_signal == -1) return TARGET_THREAD;
  // A zombie's first thread is its last. A process whose first thread has exited while others
  // run on shows the same state, with more threads.
  if ((stat.state == 'Z' || stat.state == 'X') && stat.threads <= 1) return TARGET_ENDED;
  return TARGET_PROCESS;
}

// The process's start time, read through the pinned directory: false once the process is gone.
bool ReadStartTime(int proc_dir, unsigned long long* start_time) {
  ProcStat stat;
  if (!ReadProcStat(proc_dir, &stat)) return false;
  *start_time = stat.start_time;
  return true;
}

// The kernel nests pid namespaces at most 32 deep.
const int MAX_NAMESPACE_DEPTH = 40;

// The ids of a process in each pid namespace from the one that /proc belongs to down to its
// own, from the NSpid line of its status (path, relative to dir): how many; 0 when the status
// holds none that can be read, -1 when there is no status file.
int ReadNamespaceIds(int dir, const char* path, long* ids) {
  char line[16 * MAX_NAMESPACE_DEPTH];
  const StatusLineResult result = ReadStatusLine(dir, path, "NSpid:", line, sizeof(line));
  if (result != LINE_FOUND) return result == STATUS_MISSING ? -1 : 0;
  int count = 0;
  const char* field = line;
  for (char* end = nullptr; count < MAX_NAMESPACE_DEPTH; field = end) {
    const long id = std::strtol(field, &end, 10);
    if (end == field) break;
    ids[count++] = id;
  }
  return count;
}

// Volmo's own ids in each pid namespace from /proc's down to its own, read from its status at
// most once for one handle's right, however many questions ask for them.
struct OwnNamespaces {
  bool read = false;
  int depth = 0;
  long ids[MAX_NAMESPACE_DEPTH];
};

int OwnNamespaceDepth(OwnNamespaces* own) {
  if (!own->read) {
    own->depth = ReadNamespaceIds(AT_FDCWD, "/proc/self/status", own->ids);
    own->read = true;
  }
  return own->depth;
}

// Whether the /proc we read is our own pid namespace's, so that its ids are the ones kill(2)
// and pidfd_open take. Our status there gives our id in each namespace from /proc's down to
// our own: one id, and the one getpid() gives. A kernel older than that line (Linux 4.1) has
// /proc/self name the id getpid() gives.
bool ProcIsOwnNamespace(OwnNamespaces* own) {
  const int depth = OwnNamespaceDepth(own);
  if (depth > 0) return depth == 1 && own->ids[0] == getpid();
  return depth == 0 && ReadOwnProcId() == static_cast<DWORD>(getpid());
}

// Whether the pinned process is the init of Volmo's own pid namespace, from which the kernel
// drops SIGKILL sent from inside: it is 1 in its own namespace, and that namespace lies no
// deeper than Volmo's. An init deeper down is a container's, which a signal from here reaches;
// a namespace as deep as Volmo's or shallower that is not its own is out of its reach anyway.
// When a status that is there says nothing of the namespaces, the process may be that init.
bool IsOwnNamespaceInit(const ProcessHandle& handle, OwnNamespaces* own) {
  long ids[MAX_NAMESPACE_DEPTH];
  const int depth = ReadNamespaceIds(handle.proc_dir, "status", ids);
  if (depth > 0 && ids[depth - 1] != 1) return false;
  const int own_depth = OwnNamespaceDepth(own);
  // A kernel older than NSpid (Linux 4.1) writes it for no process: with our own /proc, the
  // init of our namespace is its id 1.
  if (depth == 0 && own_depth == 0) return !ProcIsOwnNamespace(own) || handle.process_id == 1;
  if (depth <= 0) return true;
  // When /proc does not show Volmo, it shows no init of Volmo's namespace either.
  if (own_depth < 0) return false;
  return own_depth == 0 || depth <= own_depth;
}

// After signal 0 through the pin failed with error: where that means only that the kernel
// gives us no pidfd signals, not that the process refuses ours, decides the right by kill(2).
// EPERM comes from a filter when kill(2) is allowed what pidfd_send_signal was not.
bool GrantTerminateById(ProcessHandle* handle, int error, OwnNamespaces* own) {
  if (error != ENOSYS && error != EPERM) return false;
  if (!ProcIsOwnNamespace(own)) return false;
  if (kill(static_cast<pid_t>(handle->process_id), 0) != 0) return false;
  // Read after the check: while the pinned process can still be read, the id is still its own.
  if (!ReadStartTime(handle->proc_dir, &handle->start_time)) return false;
  handle->signal_by_id = true;
  return true;
}

}  // namespace

bool GrantTerminate(ProcessHandle* handle) {
  const SignalTarget target = ReadSignalTarget(handle->proc_dir);
  if (target != TARGET_PROCESS && target != TARGET_ENDED) return false;
  OwnNamespaces own;
  if (target == TARGET_PROCESS && IsOwnNamespaceInit(*handle, &own)) return false;
  // Signal 0 checks the right to signal and that the pinned process is not yet reaped. The
  // kernel also refuses it for a process outside our pid namespace and those below it.
  if (SendSignal(handle->proc_dir, 0)) return true;
  return GrantTerminateById(handle, errno, &own);
}

bool GrantTerminateUnseen(ProcessHandle* handle) {
  // With our own /proc, id 1 is the init of our own namespace.
  OwnNamespaces own;
  if (handle->process_id == 1 || !ProcIsOwnNamespace(&own)) return false;
  // pidfd_open refuses a thread that leads no process (EINVAL) and an id that names none.
  const int pidfd = static_cast<int>(PidfdCall(SYS_pidfd_open, handle->process_id, 0));
  if (pidfd < 0) return false;
  // A pidfd polls readable once its process has ended.
  struct pollfd ended = {pidfd, POLLIN, 0};
  if (poll(&ended, 1, 0) != 0 || !SendSignal(pidfd, 0)) {
    close(pidfd);
    return false;
  }
  handle->pidfd = pidfd;
  return true;
}

bool HasPinnedProcessEnded(const ProcessHandle& handle) {
  if (handle.pidfd >= 0) {
    struct pollfd ended = {handle.pidfd, POLLIN, 0};
    return poll(&ended, 1, 0) != 0;
  }
  const SignalTarget target = ReadSignalTarget(handle.proc_dir);
  return target == TARGET_ENDED || target == TARGET_GONE;
}

bool SendTermination(const ProcessHandle& handle) {
  if (HasPinnedProcessEnded(handle)) return false;
  if (handle.pidfd >= 0) return SendSignal(handle.pidfd, SIGKILL);
  if (!handle.signal_by_id) return SendSignal(handle.proc_dir, SIGKILL);
  // Between this check and the signal, the process could still end and its id go to another:
  // the window that every killer without pidfds has.
  unsigned long long start_time = 0;
  if (!ReadStartTime(handle.proc_dir, &start_time) || start_time != handle.start_time) {
    return false;
  }
  return kill(static_cast<pid_t>(handle.process_id), SIGKILL) == 0;
}

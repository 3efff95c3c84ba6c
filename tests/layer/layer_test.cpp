// Our Linux layer against real processes: children that the tests start themselves.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/last_error.h"
#include "process/kill_command.h"
#include "process/process_list.h"
#include "platform/process_services.h"
#include "tests/e2e/pidfd_filter.h"
#include "tests/e2e/process_runner.h"

namespace {

const DWORD READ_ACCESS = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;

std::vector<DWORD> EnumerateAll() {
  std::vector<DWORD> ids(1 << 16);
  DWORD bytes = 0;
  EXPECT_TRUE(EnumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes));
  EXPECT_EQ(bytes % sizeof(DWORD), 0u);
  ids.resize(bytes / sizeof(DWORD));
  return ids;
}

std::string NameOf(DWORD id, DWORD access = READ_ACCESS) {
  HANDLE process = OpenProcess(access, FALSE, id);
  if (process == nullptr) return "(no handle)";
  char name[MAX_PATH];
  GetProcessName(process, name, sizeof(name));
  CloseHandle(process);
  return name;
}

// Waits up to ten seconds for a condition that a child brings about; false when it never came.
template <typename Condition>
bool Eventually(Condition condition) {
  for (int waited_ms = 0; waited_ms < 10000; ++waited_ms) {
    if (condition()) return true;
    usleep(1000);
  }
  return condition();
}

void ExpectKilled(VictimSet& victims, const Victim& victim) {
  int status = 0;
  ASSERT_TRUE(victims.WaitEnded(victim, &status)) << victim.name << " still runs";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << victim.name;
}

class Layer : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    victims_ = std::make_unique<VictimSet>(VOLMO_VICTIM_PATH, dir_);
  }
  void TearDown() override {
    victims_.reset();
    RemoveTree(dir_);
  }
  std::string dir_;
  std::unique_ptr<VictimSet> victims_;
};

TEST_F(Layer, EnumeratesAndNamesAChild) {
  Victim child = victims_->Start(UniqueName("layerChild"));
  std::vector<DWORD> ids = EnumerateAll();
  EXPECT_NE(std::find(ids.begin(), ids.end(), static_cast<DWORD>(child.pid)), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), static_cast<DWORD>(getpid())), ids.end());
  EXPECT_EQ(NameOf(child.pid), child.name);
}

TEST_F(Layer, EnumerationFillsASmallBufferFromTheFront) {
  DWORD ids[3] = {0, 0, 0};
  DWORD bytes = 12345;
  EXPECT_TRUE(EnumProcesses(ids, 2 * sizeof(DWORD) + 3, &bytes));
  EXPECT_EQ(bytes, 2 * sizeof(DWORD));
  EXPECT_EQ(ids[2], 0u);
}

// Every enumeration is a fresh picture, also a retry right after one that did not fit.
TEST_F(Layer, EveryEnumerationIsAFreshPicture) {
  DWORD first[2];
  DWORD bytes = 0;
  ASSERT_TRUE(EnumProcesses(first, sizeof(first), &bytes));
  ASSERT_EQ(bytes, sizeof(first));  // more processes than fit
  Victim child = victims_->Start(UniqueName("layerFresh"));
  std::vector<DWORD> retry = EnumerateAll();
  EXPECT_NE(std::find(retry.begin(), retry.end(), static_cast<DWORD>(child.pid)), retry.end());
  ASSERT_GT(retry.size(), 2u);
  EXPECT_EQ(retry[0], first[0]);  // in the same order: /proc's
}

// Where /proc cannot be read, the enumeration fails and says why, in the Windows manner: the last
// error is set, and FormatMessageA gives its text (the system's for an errno, ours for a /proc
// that is no proc file system). Here a child has no descriptor left to open /proc with.
TEST_F(Layer, EnumerationThatCannotReadProcFailsWithItsReason) {
  const DWORD FROM_SYSTEM = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  EnumerateAll();  // keeps no pass for a retry, which would be answered without opening /proc
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t child = fork();
  if (child == 0) {
    const rlimit no_descriptors = {0, 0};
    DWORD ids[4];
    DWORD bytes = 0;
    const bool failed =
        setrlimit(RLIMIT_NOFILE, &no_descriptors) == 0 && !EnumProcesses(ids, sizeof(ids), &bytes);
    const DWORD error = GetLastError();
    char text[256] = "";
    FormatMessageA(FROM_SYSTEM, nullptr, error, 0, text, sizeof(text), nullptr);
    dprintf(report[1], "%d %u %s", failed ? 1 : 0, error, text);
    _exit(0);
  }
  close(report[1]);
  std::string said;
  char buffer[256];
  for (ssize_t n; (n = read(report[0], buffer, sizeof(buffer))) > 0;) said.append(buffer, n);
  close(report[0]);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(said, "1 " + std::to_string(EMFILE) + " " + std::strerror(EMFILE));

  char text[64];
  EXPECT_EQ(FormatMessageA(FROM_SYSTEM, nullptr, ERROR_NOT_PROC_FILE_SYSTEM, 0, text, sizeof(text),
                           nullptr),
            31u);
  EXPECT_STREQ(text, "/proc is not a proc file system");
  EXPECT_EQ(FormatMessageA(FROM_SYSTEM, nullptr, ERROR_NOT_PROC_FILE_SYSTEM, 0, text, 31, nullptr),
            0u);  // the text and its zero do not fit
}

TEST_F(Layer, ThreadsAreNotProcesses) {
  pid_t thread_id = 0;
  bool done = false;
  std::thread worker([&] {
    thread_id = static_cast<pid_t>(syscall(SYS_gettid));
    Eventually([&] { return __atomic_load_n(&done, __ATOMIC_SEQ_CST); });
  });
  ASSERT_TRUE(Eventually([&] { return __atomic_load_n(&thread_id, __ATOMIC_SEQ_CST) != 0; }));
  std::vector<DWORD> ids = EnumerateAll();
  EXPECT_EQ(std::find(ids.begin(), ids.end(), static_cast<DWORD>(thread_id)), ids.end());
  EXPECT_EQ(OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(thread_id)), nullptr);
  __atomic_store_n(&done, true, __ATOMIC_SEQ_CST);
  worker.join();
}

TEST_F(Layer, IdsThatNameNoProcessDoNotOpen) {
  for (DWORD id : {0u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFBu, 4194305u}) {
    for (DWORD access : {READ_ACCESS, READ_ACCESS | PROCESS_TERMINATE, DWORD{PROCESS_TERMINATE}}) {
      EXPECT_EQ(OpenProcess(access, FALSE, id), nullptr) << id << " " << access;
    }
  }
}

TEST_F(Layer, ZombieOpensAndNamesUnknown) {
  pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_TRUE(AwaitZombie(child));
  EXPECT_EQ(NameOf(child), "[unknown]");
  std::vector<DWORD> ids = EnumerateAll();
  EXPECT_NE(std::find(ids.begin(), ids.end(), static_cast<DWORD>(child)), ids.end());
  waitpid(child, nullptr, 0);
}

// A handle says which process it is, whatever its rights, and a kill handle whether the process
// has ended and with what code: the code of its exit, or 128 plus the signal that ended it. The
// layer gives no process times (the exit code tells an ended process, as no code is 259), and
// no process that a handle opens is critical.
TEST_F(Layer, HandlesTellTheirProcessAndWhetherItHasEnded) {
  const DWORD kill_access = READ_ACCESS | PROCESS_TERMINATE;
  Victim running = victims_->Start(UniqueName("layerQueries"));
  const DWORD id = static_cast<DWORD>(running.pid);
  for (DWORD access : {READ_ACCESS, kill_access, DWORD{PROCESS_TERMINATE}}) {
    HANDLE process = OpenProcess(access, FALSE, id);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(GetProcessId(process), id) << access;
    DWORD code = 0;
    // Only a handle that pins the process and carries query rights can tell.
    EXPECT_EQ(GetExitCodeProcess(process, &code), access == kill_access ? TRUE : FALSE) << access;
    if (access == kill_access) {
      EXPECT_EQ(code, DWORD{STILL_ACTIVE});
    }
    FILETIME times[4];
    EXPECT_FALSE(GetProcessTimes(process, &times[0], &times[1], &times[2], &times[3]));
    BOOL critical = TRUE;
    EXPECT_EQ(IsProcessCritical(process, &critical), access != PROCESS_TERMINATE ? TRUE : FALSE);
    EXPECT_FALSE(critical && access != PROCESS_TERMINATE) << access;
    CloseHandle(process);
  }

  struct Case {
    int signal_number;  // 0: exits with 7
    DWORD code;
  } cases[] = {{0, 7}, {SIGTERM, 128 + SIGTERM}};
  for (const Case& c : cases) {
    pid_t child = fork();
    if (child == 0) {
      if (c.signal_number != 0) raise(c.signal_number);
      _exit(7);
    }
    ASSERT_TRUE(AwaitZombie(child));
    HANDLE process = OpenProcess(kill_access, FALSE, static_cast<DWORD>(child));
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(GetProcessId(process), static_cast<DWORD>(child));
    DWORD code = STILL_ACTIVE;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, c.code);
    EXPECT_FALSE(TerminateProcess(process, 1));
    CloseHandle(process);
    waitpid(child, nullptr, 0);
  }
}

TEST_F(Layer, RightsGovernWhatAHandleCanDo) {
  Victim child = victims_->Start(UniqueName("layerRights"));
  const DWORD id = static_cast<DWORD>(child.pid);
  HMODULE module = nullptr;
  DWORD needed = 0;

  HANDLE terminate_only = OpenProcess(PROCESS_TERMINATE, FALSE, id);
  ASSERT_NE(terminate_only, nullptr);
  EXPECT_FALSE(EnumProcessModules(terminate_only, &module, sizeof(module), &needed));
  CloseHandle(terminate_only);

  HANDLE read_only = OpenProcess(READ_ACCESS, FALSE, id);
  ASSERT_NE(read_only, nullptr);
  EXPECT_TRUE(EnumProcessModules(read_only, &module, sizeof(module), &needed));
  // The executable's path, whole or not at all.
  const std::string path = dir_ + "/" + child.name;
  char image[PATH_MAX];
  DWORD size = static_cast<DWORD>(path.size()) + 1;
  EXPECT_TRUE(QueryFullProcessImageNameA(read_only, 0, image, &size));
  EXPECT_EQ(std::string(image), path);
  EXPECT_EQ(size, path.size());
  size = static_cast<DWORD>(path.size());
  EXPECT_FALSE(QueryFullProcessImageNameA(read_only, 0, image, &size));
  EXPECT_FALSE(TerminateProcess(read_only, 1));
  CloseHandle(read_only);
  EXPECT_TRUE(victims_->IsRunning(child));
}

// The kernel marks the executable link " (deleted)" once the file's name is gone; the name is
// the file's, mark or no mark, and a file really named so keeps all of its name.
TEST_F(Layer, RemovedOrReplacedExecutableKeepsItsOwnName) {
  struct Case {
    const char* suffix;
    bool replace;  // a new file takes the name, as a package upgrade does; else it is removed
  } cases[] = {{"", false}, {"", true}, {" (deleted)", false}, {" (deleted)", true}};
  for (const Case& c : cases) {
    Victim child = victims_->Start(UniqueName("layerDeleted") + c.suffix);
    const std::string path = dir_ + "/" + child.name;
    ASSERT_EQ(unlink(path.c_str()), 0);
    if (c.replace) CopyExecutable(VOLMO_VICTIM_PATH, path);
    EXPECT_EQ(NameOf(child.pid), child.name) << c.replace;
  }
}

// The name of process id as a child of ours gives it, where every openat2 fails with error (0:
// where it answers as the kernel does).
std::string NameWhereOpenat2Fails(DWORD id, int error) {
  int out[2];
  if (pipe(out) != 0) return "(no pipe)";
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(error)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
    if (error != 0 && (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                       prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)) {
      _exit(1);
    }
    const std::string name = NameOf(id);
    _exit(write(out[1], name.data(), name.size()) == static_cast<ssize_t>(name.size()) ? 0 : 1);
  }
  close(out[1]);
  std::string name;
  char buffer[MAX_PATH];
  for (ssize_t n; (n = read(out[0], buffer, sizeof(buffer))) > 0;) {
    name.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? name : "(child failed)";
}

// Where the kernel cannot look a path up from its caches alone (no openat2 before Linux 5.6, no
// cached lookup before 5.12, or a filter that refuses the call), the " (deleted)" of a file
// really named so is taken as the kernel's mark rather than the path looked up the slow way.
TEST_F(Layer, DeletedMarkIsTheKernelsWhereNoCachedLookupAnswers) {
  Victim child = victims_->Start(UniqueName("layerMark") + " (deleted)");
  const std::string stem = child.name.substr(0, child.name.size() - std::strlen(" (deleted)"));
  struct Case {
    int error;
    std::string name;
  } cases[] = {{0, child.name}, {ENOSYS, stem}, {EINVAL, stem}, {EPERM, stem}};
  for (const Case& c : cases) {
    EXPECT_EQ(NameWhereOpenat2Fails(child.pid, c.error), c.name) << std::strerror(c.error);
  }
}

TEST_F(Layer, TerminationReachesTheOpenedProcessOnly) {
  Victim child = victims_->Start(UniqueName("layerKill"));
  HANDLE process = OpenProcess(READ_ACCESS | PROCESS_TERMINATE, FALSE, child.pid);
  ASSERT_NE(process, nullptr);
  EXPECT_TRUE(TerminateProcess(process, 0xFFFFFFFF));
  ExpectKilled(*victims_, child);
  // Reaped: the id may now go to another process, but the handle still means the old one.
  EXPECT_FALSE(TerminateProcess(process, 0xFFFFFFFF));
  CloseHandle(process);
}

std::vector<int> OpenDescriptors() {
  std::vector<int> fds;
  DIR* dir = opendir("/proc/self/fd");
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirfd(dir)) {
      fds.push_back(std::atoi(entry->d_name));
    }
  }
  closedir(dir);
  return fds;
}

// Asks the kernel to give the next new process the id given, by setting the last id it gave.
bool ArrangeNextPid(pid_t pid) {
  std::ofstream last("/proc/sys/kernel/ns_last_pid");
  last << (pid - 1);
  last.flush();
  return static_cast<bool>(last);
}

TEST_F(Layer, TerminationNeverReachesALaterProcessWithTheSameId) {
  if (geteuid() != 0) GTEST_SKIP() << "arranging an id's reuse needs root";
  Victim first = victims_->Start(UniqueName("layerFirst"));
  HANDLE process = OpenProcess(READ_ACCESS | PROCESS_TERMINATE, FALSE, first.pid);
  ASSERT_NE(process, nullptr);
  // The opened process ends and is reaped; then another takes its id.
  kill(first.pid, SIGKILL);
  int status = 0;
  ASSERT_TRUE(victims_->WaitEnded(first, &status));
  bool reused = false;
  for (int attempt = 0; attempt < 50 && !reused; ++attempt) {
    if (!ArrangeNextPid(first.pid)) break;
    Victim second = victims_->Start(UniqueName("layerSecond"));
    reused = (second.pid == first.pid);
    if (!reused) continue;
    // The handle still means the first process: the newcomer is left alone.
    EXPECT_FALSE(TerminateProcess(process, 0xFFFFFFFF));
    usleep(50 * 1000);
    EXPECT_TRUE(victims_->IsRunning(second));
  }
  CloseHandle(process);
  if (!reused) GTEST_SKIP() << "the kernel would not hand out the id again here";
}

// A child of the caller's that waits to be killed, and ends by itself if it is not.
pid_t StartSleeper() {
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    alarm(120);
    pause();
    _exit(0);
  }
  return pid;
}

// How a child ended: the signal that ended it, or 0.
int EndingSignal(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Run in a child whose pidfd signals a filter has taken away: a handle kills its process by
// id, and never a later process with the same id. Returns 0, or what went wrong.
int KillByIdReachesThePinnedProcessOnly() {
  if (!FilterPidfdCalls("enosys")) return 1;
  pid_t live = StartSleeper();
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(live));
  if (process == nullptr) return 2;
  const bool terminated = TerminateProcess(process, 0xFFFFFFFF);
  CloseHandle(process);
  if (!terminated || EndingSignal(live) != SIGKILL) return 3;

  for (int attempt = 0; attempt < 50; ++attempt) {
    pid_t pinned = StartSleeper();
    process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pinned));
    if (process == nullptr) return 2;
    kill(pinned, SIGKILL);
    waitpid(pinned, nullptr, 0);
    pid_t newcomer = ArrangeNextPid(pinned) ? StartSleeper() : -1;
    const bool reused = (newcomer == pinned);
    const bool refused = reused && !TerminateProcess(process, 0xFFFFFFFF);
    CloseHandle(process);
    // Had the handle's signal reached the newcomer, it would end by that SIGKILL, not by this.
    if (newcomer > 0) kill(newcomer, SIGTERM);
    const int ending = newcomer > 0 ? EndingSignal(newcomer) : 0;
    if (reused) return !refused ? 4 : ending != SIGTERM ? 5 : 0;
  }
  return 77;
}

TEST_F(Layer, WithoutPidfdSignalsTerminationReachesThePinnedProcessOnly) {
  if (geteuid() != 0) GTEST_SKIP() << "arranging an id's reuse needs root";
  pid_t tester = fork();
  if (tester == 0) _exit(KillByIdReachesThePinnedProcessOnly());
  int status = 0;
  ASSERT_EQ(waitpid(tester, &status, 0), tester);
  ASSERT_TRUE(WIFEXITED(status));
  switch (WEXITSTATUS(status)) {
    case 0:
      break;
    case 1:
      FAIL() << "the kernel would not take the filter";
      break;
    case 2:
      FAIL() << "a live process was not opened for termination";
      break;
    case 3:
      FAIL() << "a live process was not terminated";
      break;
    case 4:
      FAIL() << "termination was reported for a process that had ended";
      break;
    case 5:
      FAIL() << "the process that took the id was killed";
      break;
    case 77:
      GTEST_SKIP() << "the kernel would not hand out the id again here";
      break;
    default:
      FAIL() << "the tester ended with " << WEXITSTATUS(status);
  }
}

// A process that ends by itself after the open (while its name is read and its line printed)
// must not be reported as running, nor its termination as done: the handle looks at the moment
// it is asked, for every kind of terminate handle.
TEST_F(Layer, ProcessThatEndsBetweenOpenAndTerminationIsNeverAWrongKill) {
  for (DWORD access : {READ_ACCESS | PROCESS_TERMINATE, DWORD{PROCESS_TERMINATE}}) {
    Victim child = victims_->Start(UniqueName("layerEnding"));
    HANDLE process = OpenProcess(access, FALSE, child.pid);
    ASSERT_NE(process, nullptr);
    DWORD code = 0;
    if (access & PROCESS_QUERY_INFORMATION) {
      EXPECT_TRUE(GetExitCodeProcess(process, &code));
      EXPECT_EQ(code, DWORD{STILL_ACTIVE});
    }
    kill(child.pid, SIGTERM);
    ASSERT_TRUE(AwaitZombie(child.pid));
    // Ended, not yet reaped: it has an exit code, and terminating it is refused.
    if (access & PROCESS_QUERY_INFORMATION) {
      EXPECT_TRUE(GetExitCodeProcess(process, &code));
      EXPECT_EQ(code, DWORD{128 + SIGTERM});
    }
    EXPECT_FALSE(TerminateProcess(process, 0xFFFFFFFF)) << access;
    int status = 0;
    ASSERT_TRUE(victims_->WaitEnded(child, &status));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    // Reaped: still refused, and no exit code can be read any more.
    EXPECT_FALSE(TerminateProcess(process, 0xFFFFFFFF));
    if (access & PROCESS_QUERY_INFORMATION) {
      EXPECT_FALSE(GetExitCodeProcess(process, &code));
    }
    CloseHandle(process);
  }
}

TEST_F(Layer, TerminateHandleHoldsOneDescriptorThatNoChildInherits) {
  Victim child = victims_->Start(UniqueName("layerCloexec"));
  std::vector<int> before = OpenDescriptors();
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, child.pid);
  ASSERT_NE(process, nullptr);
  std::vector<int> added;
  for (int fd : OpenDescriptors()) {
    if (std::find(before.begin(), before.end(), fd) == before.end()) added.push_back(fd);
  }
  ASSERT_EQ(added.size(), 1u);
  EXPECT_NE(fcntl(added[0], F_GETFD) & FD_CLOEXEC, 0);
  CloseHandle(process);
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(Layer, KernelThreadsAreNeverOpenedForRead) {
  // kthreadd is pid 2 where the kernel's threads are visible at all.
  std::ifstream stat("/proc/2/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  if (text.find("(kthreadd)") == std::string::npos) GTEST_SKIP() << "pid 2 is not kthreadd";
  EXPECT_EQ(OpenProcess(READ_ACCESS, FALSE, 2), nullptr);
  EXPECT_EQ(OpenProcess(PROCESS_TERMINATE, FALSE, 2), nullptr);
}

// Runs a piece of the program with standard output sent to /dev/null.
template <typename Function>
void Quietly(Function function) {
  std::fflush(stdout);
  int saved = dup(1);
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(null, 1);
  close(null);
  function();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
}

TEST_F(Layer, ListingOfThousandsOfProcessesLeavesNoDescriptorBehind) {
  // 4000 sleepers, hard links of the victim under names of their own.
  const int count = 4000;
  std::vector<pid_t> sleepers;
  for (int i = 0; i < count; ++i) {
    const std::string path = dir_ + "/layerMany-" + std::to_string(i);
    ASSERT_EQ(link(VOLMO_VICTIM_PATH, path.c_str()), 0);
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execl(path.c_str(), path.c_str(), "120", static_cast<char*>(nullptr));
      _exit(127);
    }
    sleepers.push_back(pid);
  }
  for (pid_t pid : sleepers) {  // each has run its exec
    ASSERT_TRUE(
        Eventually([&] { return NameOf(static_cast<DWORD>(pid)).rfind("layerMany-", 0) == 0; }));
  }
  const std::vector<int> before = OpenDescriptors();
  std::vector<DWORD> snapshot;
  Quietly([&] {
    ListProcesses();
    EXPECT_TRUE(TakeProcessSnapshot(&snapshot));
  });
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_GE(snapshot.size(), static_cast<size_t>(count));
  for (pid_t pid : sleepers) kill(pid, SIGKILL);
  for (pid_t pid : sleepers) waitpid(pid, nullptr, 0);
}

TEST_F(Layer, EveryKillPathLeavesNoDescriptorBehind) {
  Victim by_id = victims_->Start(UniqueName("layerLeakId"));
  Victim by_name = victims_->Start(UniqueName("layerLeakName"));
  const std::vector<int> before = OpenDescriptors();
  int results[4] = {};
  Quietly([&] {
    const std::string targets[4] = {std::to_string(by_id.pid), by_name.name,
                                    UniqueName("layerNobody"), "2147483644"};
    for (int i = 0; i < 4; ++i) results[i] = KillProcess(targets[i].c_str(), targets[i].c_str());
  });
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);
  EXPECT_EQ(results[2], -2);
  EXPECT_EQ(results[3], -1);
  ExpectKilled(*victims_, by_id);
  ExpectKilled(*victims_, by_name);
  // More opens and closes than there are handle slots: every slot comes back.
  for (int round = 0; round < 100; ++round) {
    HANDLE process = OpenProcess(READ_ACCESS | PROCESS_TERMINATE, FALSE, getpid());
    ASSERT_NE(process, nullptr) << "round " << round;
    CloseHandle(process);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace

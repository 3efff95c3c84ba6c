/*
 * Runs child programs for the end-to-end tests and tracks the victim processes they start. Spawn
 * starts a program with stdin on /dev/null and stdout and stderr on close-on-exec pipes.
 * RunProgram drains both pipes under a deadline and then reaps the child. VictimSet copies the
 * victim program once, gives each victim its own name by a hard link (a copy for Windows
 * programs), waits for the victim's "ready" line, and keeps the running pids so that IsRunning can
 * reap them and WaitEnded can report their status. ProcessState and AwaitZombie read a process's
 * state letter from /proc.
 */
#include "tests/e2e/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace {

// The pointers point into argv's strings, so they stay valid only while argv lives unchanged. The
// trailing nullptr ends the list as exec requires.
std::vector<char*> ArgumentVector(const std::vector<std::string>& argv) {
  std::vector<char*> result;
  for (const std::string& arg : argv) result.push_back(const_cast<char*>(arg.c_str()));
  result.push_back(nullptr);
  return result;
}

// The monotonic clock keeps deadlines fixed even if the wall clock is set.
double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Starts argv with stdout and stderr on fresh pipes (either may be skipped with nullptr, and
// stdout sent elsewhere instead).
pid_t Spawn(const std::vector<std::string>& argv, int* out_fd, int* err_fd,
            StandardOutput output = STDOUT_CAPTURED) {
  int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  if (out_fd && pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (err_fd && pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdin is always /dev/null, so it never reads from the test's terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out_fd) posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  // On /dev/full every write fails with ENOSPC.
  if (output == STDOUT_FULL)
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
  if (output == STDOUT_CLOSED) posix_spawn_file_actions_addclose(&actions, 1);
  if (err_fd) posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  std::vector<char*> args = ArgumentVector(argv);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write ends, so a read returns end-of-file once every process holding the
  // other ends has closed them.
  if (out_fd) close(out_pipe[1]);
  if (err_fd) close(err_pipe[1]);
  // On failure the read ends are closed too before the throw.
  if (rc != 0) {
    if (out_fd) close(out_pipe[0]);
    if (err_fd) close(err_pipe[0]);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  if (out_fd) *out_fd = out_pipe[0];
  if (err_fd) *err_fd = err_pipe[0];
  return pid;
}

}  // namespace

RunResult RunProgram(const std::vector<std::string>& argv, int timeout_seconds,
                     StandardOutput output) {
  RunResult result{-1, "", "", false};
  int out_fd = -1, err_fd = -1;
  const bool captured = (output == STDOUT_CAPTURED);
  // Stderr is always captured. Stdout is captured only in STDOUT_CAPTURED mode.
  pid_t pid = Spawn(argv, captured ? &out_fd : nullptr, &err_fd, output);
  const double deadline = Now() + timeout_seconds;
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  // This counts the pipes not yet at end-of-file. When stdout is not captured, fds[0].fd is -1,
  // which poll ignores.
  int open_count = captured ? 2 : 1;
  while (open_count > 0) {
    // The wait is recomputed on each pass: with 2.5 s left it is 2500 ms.
    int wait_ms = static_cast<int>((deadline - Now()) * 1000);
    if (wait_ms <= 0) {
      result.timed_out = true;
      // After a timeout the output read so far is kept, and exit_status stays -1.
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, wait_ms) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        // A read of zero or less is treated as the end of that pipe.
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  // waitpid is retried across signals. Only a normal exit sets exit_status, so a child ended by a
  // signal also leaves -1.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!result.timed_out && WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}

std::string MakeTempDir() {
  char pattern[] = "/tmp/volmo-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
  // This widens the 0700 directory that mkdtemp makes to 0755.
  chmod(pattern, 0755);
  return pattern;
}

void RemoveTree(const std::string& dir) {
  // rm walks trees deeper than a path can spell, which some tests make.
  RunProgram({"rm", "-rf", "--", dir});
}

void CopyExecutable(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  chmod(to.c_str(), 0755);
}

std::string UniqueName(const std::string& base) {
  // In pid 4242, the third call at a monotonic time of 123456.789 s gives "base-4242-3-56789",
  // since 123456789 ms mod 100000 is 56789.
  static std::atomic<int> counter{0};
  return base + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" +
         std::to_string(static_cast<unsigned>(Now() * 1000) % 100000);
}

static bool IsWindowsProgram(const std::string& path) {
  // The path must be longer than four characters, so ".exe" alone does not count.
  return path.size() > 4 && path.compare(path.size() - 4, 4, ".exe") == 0;
}

VictimSet::VictimSet(const std::string& victim_program, const std::string& dir)
    : program_(dir + "/.victim" + (IsWindowsProgram(victim_program) ? ".exe" : "")), dir_(dir) {
  // One copy, made before any victim starts; each victim is a hard link to it under its own
  // name. No file is written while processes are forked, so none can inherit a descriptor
  // open for writing and make the exec of another victim fail with ETXTBSY. (Windows victims
  // are copies of it, each written by the one thread that starts them.)
  CopyExecutable(victim_program, program_);
}

VictimSet::~VictimSet() {
  for (pid_t pid : running_) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

std::string VictimSet::LinkProgram(const std::string& name) {
  const std::string path = dir_ + "/" + name;
  // An executable already at this path is reused, so starting one name twice runs the same file.
  if (access(path.c_str(), X_OK) == 0) return path;
  // A Windows program is copied: Wine names a process by the name under which its file was
  // first opened, so that processes run from hard links of one file would all bear one name.
  if (IsWindowsProgram(program_)) {
    CopyExecutable(program_, path);
  } else if (link(program_.c_str(), path.c_str()) != 0) {
    throw std::runtime_error("cannot link " + path);
  }
  return path;
}

Victim VictimSet::Start(const std::string& name, const std::vector<std::string>& prefix,
                        const std::vector<std::string>& extra_args) {
  const std::string path = LinkProgram(name);
  std::vector<std::string> argv = prefix;
  argv.push_back(path);
  argv.push_back("240");
  argv.insert(argv.end(), extra_args.begin(), extra_args.end());
  return StartCommand(argv, name);
}

Victim VictimSet::StartCommand(const std::vector<std::string>& argv, const std::string& name) {
  int out_fd = -1;
  pid_t pid = Spawn(argv, &out_fd, nullptr);
  // The pid is recorded before the wait, so the destructor still kills it if "ready" never comes
  // and the exception below is thrown.
  running_.push_back(pid);
  // Wait for its "ready": only then is it what the test expects (renamed, non-dumpable).
  std::string said;
  const double deadline = Now() + 60;
  // The victim has up to 60 s to print a full line. Each poll waits at most 1 s, so the deadline
  // is checked again. End-of-file stops the wait early.
  while (said.find('\n') == std::string::npos && Now() < deadline) {
    pollfd fd = {out_fd, POLLIN, 0};
    if (poll(&fd, 1, 1000) <= 0) continue;
    char buffer[64];
    ssize_t n = read(out_fd, buffer, sizeof(buffer));
    if (n <= 0) break;
    said.append(buffer, static_cast<size_t>(n));
  }
  close(out_fd);
  if (said.rfind("ready ", 0) != 0) throw std::runtime_error("victim did not start: " + name);
  // "ready 1234\r\n" gives the id "1234". Stopping at '\r' handles Windows line ends.
  const size_t id_end = said.find_first_of("\r\n");
  return Victim{pid, name, said.substr(6, id_end - 6)};
}

bool VictimSet::IsRunning(const Victim& victim) {
  // A pid that is not in the set, or has already been reaped, reports false. Reaping moves its
  // status into ended_status_ for WaitEnded.
  if (std::find(running_.begin(), running_.end(), victim.pid) == running_.end()) return false;
  int status = 0;
  pid_t reaped = waitpid(victim.pid, &status, WNOHANG);
  if (reaped == 0) return true;
  running_.erase(std::remove(running_.begin(), running_.end(), victim.pid), running_.end());
  ended_status_[victim.pid] = status;
  return false;
}

bool VictimSet::WaitEnded(const Victim& victim, int* status, int timeout_seconds) {
  const double deadline = Now() + timeout_seconds;
  while (IsRunning(victim)) {
    if (Now() > deadline) return false;
    usleep(5000);
  }
  auto ended = ended_status_.find(victim.pid);
  // Only a pid reaped by IsRunning has a status to report.
  if (ended == ended_status_.end()) return false;
  *status = ended->second;
  return true;
}

char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The name in parentheses may itself hold ')' or spaces, so the last ')' is used. The state
  // letter is two characters after it. A process that is gone gives empty text and so 0.
  const size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() ? text[paren + 2] : 0;
}

bool AwaitZombie(pid_t pid, int timeout_seconds) {
  // The loop counts 1 ms sleeps, not elapsed time, so it can run longer than timeout_seconds. One
  // last check follows it.
  for (int waited_ms = 0; waited_ms < timeout_seconds * 1000; ++waited_ms) {
    if (ProcessState(pid) == 'Z') return true;
    usleep(1000);
  }
  return ProcessState(pid) == 'Z';
}

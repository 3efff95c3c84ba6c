// End-to-end tests on Linux outside the common case: pid namespaces that do not own the /proc
// they see, the init of Volmo's own namespace, processes whose main thread has exited, whose
// executable path is longer than the kernel can give or really ends in " (deleted)" (also under
// a file system that never answers), names that hold control characters, and a /proc that cannot
// be read. Every process killed here is one that the test started.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/end_to_end.h"
#include "tests/e2e/process_runner.h"

#ifndef VOLMO_STALLED_FUSE
#define VOLMO_STALLED_FUSE ""
#endif
#ifndef VOLMO_SECCOMP_RUN
#define VOLMO_SECCOMP_RUN ""
#endif

namespace {

class OddProcesses : public EndToEnd {
 protected:
  void SetUp() override {
    if (ForWindows()) GTEST_SKIP() << "these processes exist on Linux only";
    EndToEnd::SetUp();
  }

  // The listing's lines for an id, without their line ends.
  std::vector<std::string> ListedLines(const std::string& id) {
    RunResult listing = Volmo({"-l"});
    EXPECT_EQ(listing.exit_status, 0);
    std::vector<std::string> lines;
    std::istringstream in(listing.out);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(id + "\t", 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  // The victim is listed under the name printed, and kill by its real name ends it.
  void ExpectListedThenKilledByName(const Victim& victim, const std::string& printed) {
    EXPECT_EQ(ListedLines(victim.id), std::vector<std::string>{victim.id + "\t" + printed});
    RunResult kill = Volmo({"-k", victim.name});
    EXPECT_EQ(kill.exit_status, 0) << printed;
    EXPECT_EQ(kill.out, "Terminating Process - " + victim.id + " : " + printed + "\n");
    ExpectKilled(*victims_, victim);
  }
};

TEST_F(OddProcesses, ProcessWhoseMainThreadHasExitedIsNamedAndFoundByName) {
  Victim victim = victims_->Start(UniqueName("mainExited"), VictimRunner(), {"mainexit"});
  ExpectListedThenKilledByName(victim, victim.name);
}

TEST_F(OddProcesses, ExecutablePathLongerThanTheKernelCanGiveListsAsUnknown) {
  // Over 4096 bytes of directories, made and entered one at a time, as no single path can go.
  const std::string name = UniqueName("deepVictim");
  const std::string component(200, 'd');
  std::string script = "cd -P " + dir_;
  for (int level = 0; level < 22; ++level)
    script += " && mkdir " + component + " && cd -P " + component;
  script += " && ln \"$0\" " + name + " && exec ./" + name + " 240";
  Victim victim = victims_->StartCommand({"sh", "-c", script, victims_->program()}, name);
  EXPECT_EQ(ListedLines(victim.id), std::vector<std::string>{victim.id + "\t[unknown]"});
  RunResult by_name = Volmo({"-k", name});
  EXPECT_EQ(by_name.exit_status, 254);
  RunResult by_id = Volmo({"-k", victim.id});
  EXPECT_EQ(by_id.exit_status, 0);
  EXPECT_EQ(by_id.out, "Terminating Process - " + victim.id + " : [unknown]\n");
  ExpectKilled(*victims_, victim);
}

TEST_F(OddProcesses, FileReallyNamedDeletedKeepsItsWholeName) {
  Victim victim = StartVictim(UniqueName("kept") + " (deleted)");
  ExpectListedThenKilledByName(victim, victim.name);
  if (geteuid() != 0) GTEST_SKIP() << "a mount namespace of its own needs root";
  // The same in a mount namespace of its own, where the file lies on a file system that
  // Volmo's own namespace does not see: its directory there is empty.
  const std::string name = UniqueName("mounted") + " (deleted)";
  const std::string directory = dir_ + "/mounted";
  RunProgram({"mkdir", directory});
  Victim mounted = victims_->StartCommand(
      {"unshare", "--mount", "--propagation", "private", "sh", "-c",
       "mount -t tmpfs tmpfs \"$1\" && cp \"$0\" \"$1/$2\" && exec \"$1/$2\" 240",
       victims_->program(), directory, name},
      name);
  ExpectListedThenKilledByName(mounted, name);
  // The same in a chroot within Volmo's own mount namespace, where the kernel spells the path
  // from Volmo's root, not from the process's.
  const std::string jailed = UniqueName("jailed") + " (deleted)";
  const std::string jail = dir_ + "/jail";
  RunProgram({"mkdir", jail});
  CopyExecutable(victims_->program(), jail + "/" + jailed);
  Victim chrooted = victims_->StartCommand({"chroot", jail, "/" + jailed, "240"}, jailed);
  ExpectListedThenKilledByName(chrooted, jailed);
}

// The id of the process that holds the stalled file system mounted over directory in the mount
// namespace of process id (its source names it, see stalled_fuse.cpp), once it is there; 0 when
// it does not come.
pid_t StalledMountHolder(const std::string& id, const std::string& directory) {
  for (int tries = 0; tries < 6000; ++tries, usleep(10000)) {
    std::ifstream mounts("/proc/" + id + "/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
      std::istringstream fields(line);
      std::string field, mount_point, type, source;
      for (int i = 0; i < 5; ++i) fields >> mount_point;
      while (fields >> field && field != "-") {
      }
      fields >> type >> source;
      if (mount_point == directory && type == "fuse" && source.rfind("stalled-", 0) == 0) {
        return static_cast<pid_t>(std::stoi(source.substr(8)));
      }
    }
  }
  return 0;
}

// Ends the holder of a stalled file system, if it has not ended with its parent already: the
// kernel then aborts the connection, and nothing stays waiting on it.
struct StalledMountCleanup {
  int holder = -1;  // a pidfd, so that a reused id is never signalled
  ~StalledMountCleanup() {
    if (holder < 0) return;
    syscall(SYS_pidfd_send_signal, holder, SIGKILL, nullptr, 0);
    close(holder);
  }
};

// A user whose program is really named "... (deleted)" covers its directory with a file system
// that never answers (a FUSE mount in a mount namespace of their own, which unprivileged user
// namespaces allow): a lookup of the program's path under that process's root would wait for
// ever. The program lies on a file system of that namespace alone, so Volmo's own root cannot
// answer for it either. Volmo, in the first mount namespace, lists that process, passes over it
// on the way to a later one, and kills it by id, without waiting; the kernel's caches cannot say
// whether the mark is the kernel's, so it is taken to be.
TEST_F(OddProcesses, FileSystemThatNeverAnswersHoldsNothingUp) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
  if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/fuse here";
  const std::string stem = UniqueName("stalled");
  const std::string name = stem + " (deleted)";
  const std::string directory = dir_ + "/covered";
  ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
  Victim hostile =
      victims_->StartCommand({"unshare", "--mount", "--propagation", "private", "sh", "-c",
                              "mount -t tmpfs tmpfs \"$1\" && cp \"$3\" \"$1/$2\" && { \"$0\" "
                              "\"$1\" & exec \"$1/$2\" 240; }",
                              VOLMO_STALLED_FUSE, directory, name, victims_->program()},
                             name);
  StalledMountCleanup cleanup;
  const pid_t holder = StalledMountHolder(hostile.id, directory);
  ASSERT_NE(holder, 0) << "the file system was not mounted";
  cleanup.holder = static_cast<int>(syscall(SYS_pidfd_open, holder, 0));
  Victim later = StartVictim(UniqueName("afterStalled"));

  // A hang shows as the run's timeout, which kills Volmo: its wait ends on a fatal signal.
  auto volmo = [this](const std::vector<std::string>& args) {
    std::vector<std::string> argv = runner_;
    argv.push_back(exe_);
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult run = RunProgram(argv, 30);
    EXPECT_FALSE(run.timed_out) << "waited on the stalled file system: " << args[0];
    return run;
  };
  RunResult listing = volmo({"-l"});
  EXPECT_EQ(listing.exit_status, 0);
  EXPECT_NE(listing.out.find("\n" + hostile.id + "\t" + stem + "\n"), std::string::npos);
  EXPECT_NE(listing.out.find("\n" + later.id + "\t" + later.name + "\n"), std::string::npos);

  RunResult by_name = volmo({"-k", later.name});
  EXPECT_EQ(by_name.exit_status, 0);
  EXPECT_EQ(by_name.out, "Terminating Process - " + later.id + " : " + later.name + "\n");
  ExpectKilled(*victims_, later);
  EXPECT_TRUE(victims_->IsRunning(hostile));

  RunResult by_id = volmo({"-k", hostile.id});
  EXPECT_EQ(by_id.exit_status, 0);
  EXPECT_EQ(by_id.out, "Terminating Process - " + hostile.id + " : " + stem + "\n");
  ExpectKilled(*victims_, hostile);
}

// A process that has ended but is not yet reaped (a zombie) opens, as on Windows an exited
// process does while someone holds it, but it cannot be terminated: never a false success.
TEST_F(OddProcesses, ZombieIsNotReportedAsTerminated) {
  pid_t zombie = fork();
  if (zombie == 0) _exit(0);
  const std::string id = std::to_string(zombie);
  ASSERT_TRUE(AwaitZombie(zombie));
  EXPECT_EQ(ListedLines(id), std::vector<std::string>{id + "\t[unknown]"});
  RunResult kill = Volmo({"-k", id});
  EXPECT_EQ(kill.exit_status, 253);
  EXPECT_EQ(kill.out, "Terminating Process - " + id + " : [unknown]\n" +
                          "Error: Terminating process: " + id + "\n");
  waitpid(zombie, nullptr, 0);
}

// Printed names carry "?" for every control character: each control byte, each C1 control in
// UTF-8 (C2 80 to C2 9F; C2 9B is CSI, C2 85 NEL), each byte 0x80 to 0x9F outside a UTF-8
// sequence (9B is CSI to an 8-bit terminal) and each invisible or bidirectional formatting
// character as one "?". So no name can forge a listing line, send an escape sequence or pass
// for another name; well-formed text stays as it is. Kill by name still matches
// the real bytes, and the "?" form matches only a process really named so.
TEST_F(OddProcesses, ControlCharactersInNamesArePrintedAsQuestionMarks) {
  const std::string base = UniqueName("ctl");
  struct Case {
    std::string name, printed;
  } cases[] = {
      {base + "evil\n1\tsshd", base + "evil?1?sshd"},
      {base + "cr\rx", base + "cr?x"},
      {base + "esc\x1b[31mred", base + "esc?[31mred"},
      {base + "c\x01"
              "d",
       base + "c?d"},
      {base + "c?d", base + "c?d"},
      {base + "del\x7f", base + "del?"},
      {base + "csi\xC2\x9B"
              "2J",
       base + "csi?2J"},
      {base + "nel\xC2\x85x", base + "nel?x"},
      {base + "c1\xC2\x80\xC2\x9F", base + "c1??"},
      {base + "caf\xC3\xA9 nb\xC2\xA0sp lone\x80", base + "caf\xC3\xA9 nb\xC2\xA0sp lone?"},
      {base + "\x9b"
              "2J",
       base + "?2J"},
      {base + "\xE2\x80\xAE"
              "dhss",
       base + "?dhss"},
      {base + "sshd\xE2\x80\x8B", base + "sshd?"},
      {base + "\xC4\x9B\xE2\x82\xAC\xC4\x9F\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
       base + "\xC4\x9B\xE2\x82\xAC\xC4\x9F\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
  };
  std::vector<Victim> started;
  for (const Case& c : cases) started.push_back(StartVictim(c.name));
  // Last started first, so that "c?d" is asked for while "c\x01d", which stands before it,
  // still runs: each target ends its own process and no other.
  for (size_t i = started.size(); i-- > 0;) {
    ExpectListedThenKilledByName(started[i], cases[i].printed);
    for (size_t other = 0; other < i; ++other) {
      EXPECT_TRUE(victims_->IsRunning(started[other])) << cases[other].printed;
    }
  }
}

// The program is built with the tests, sanitizer and all (GCC says so by a macro, clang by a
// feature).
#if defined(__SANITIZE_ADDRESS__)
const bool PROGRAM_SANITIZED = true;
#elif defined(__has_feature)
const bool PROGRAM_SANITIZED = __has_feature(address_sanitizer);
#else
const bool PROGRAM_SANITIZED = false;
#endif

// Where /proc cannot be read, no process can be seen: the listing and the search by name fail
// with one line on standard error and -5 (251), never as an empty listing or "Process not
// found". A kill by id enumerates nothing and answers as it always has.
TEST_F(OddProcesses, NoProcIsAFailureNotAnEmptyListing) {
  Victim victim = StartVictim(UniqueName("noProc"));
  struct Setting {
    const char* what;
    std::vector<std::string> prefix;  // runs the program in that setting
    const char* reason;
    const char* cannot_run;  // why the setting cannot be made here, or nullptr
  } settings[] = {
      {"an empty tmpfs over /proc",
       {"unshare", "--mount", "--propagation", "private", "sh", "-c",
        "mount -t tmpfs tmpfs /proc && exec \"$@\"", "sh"},
       "/proc is not a proc file system",
       geteuid() != 0      ? "a mount namespace of its own needs root"
       : PROGRAM_SANITIZED ? "the sanitizer runtime reads its options, and at exit the threads "
                             "it checks for leaks, from /proc"
                           : nullptr},
      {"no descriptor left",
       {"prlimit", "--nofile=3:3", "--"},
       "Too many open files",
       PROGRAM_SANITIZED ? "the sanitizer runtime cannot even be loaded without a descriptor"
                         : nullptr},
  };
  std::string skipped;
  int made = 0;
  for (const Setting& setting : settings) {
    if (setting.cannot_run != nullptr) {
      skipped +=
          std::string(skipped.empty() ? "" : "; ") + setting.what + ": " + setting.cannot_run;
      continue;
    }
    ++made;
    auto run = [&](const std::vector<std::string>& args) {
      std::vector<std::string> argv = setting.prefix;
      argv.push_back(exe_);
      argv.insert(argv.end(), args.begin(), args.end());
      RunResult result = RunProgram(argv, 120);
      EXPECT_FALSE(result.timed_out);
      return result;
    };
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-l"}, {"-k", victim.name}}) {
      RunResult failed = run(args);
      EXPECT_EQ(failed.exit_status, 251) << setting.what << ": " << args[0];
      EXPECT_EQ(failed.out, "") << setting.what << ": " << args[0];
      EXPECT_EQ(failed.err, std::string("Error: Enumerating processes: ") + setting.reason + "\n")
          << setting.what << ": " << args[0];
    }
    RunResult by_id = run({"-k", victim.id});
    EXPECT_EQ(by_id.exit_status, 255) << setting.what;
    EXPECT_EQ(by_id.out, "Error: Opening process: " + victim.id + "\n") << setting.what;
    EXPECT_EQ(by_id.err, "") << setting.what;
    EXPECT_TRUE(victims_->IsRunning(victim)) << setting.what;
  }
  if (made == 0) GTEST_SKIP() << skipped;
  if (!skipped.empty()) std::printf("not made here: %s\n", skipped.c_str());
}

// Reports of pid_namespace.sh, by key.
std::map<std::string, std::string> ParseReports(const std::string& text) {
  std::map<std::string, std::string> reports;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t space = line.find(' ');
    if (space != std::string::npos) reports[line.substr(0, space)] = line.substr(space + 1);
  }
  return reports;
}

class PidNamespace : public OddProcesses {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "making pid namespaces needs root";
    OddProcesses::SetUp();
  }

  // Runs Volmo (or program) with args inside a new pid namespace that keeps the outer /proc,
  // beside the victim and a bystander that has the victim's /proc id as its id inside; behind
  // the command prefix given, if any.
  std::map<std::string, std::string> VolmoInNamespace(const std::vector<std::string>& args,
                                                      const std::string& victim_name,
                                                      const std::string& program = "",
                                                      const std::vector<std::string>& prefix = {}) {
    std::vector<std::string> argv = {"unshare",
                                     "--pid",
                                     "--fork",
                                     "--kill-child",
                                     "sh",
                                     VOLMO_TEST_SCRIPTS "/pid_namespace.sh",
                                     victims_->LinkProgram(victim_name),
                                     victims_->LinkProgram(UniqueName("nsBystander"))};
    // The leak checker of a sanitizer build looks itself up in /proc by its own namespace's
    // id, which this /proc does not show: it stays off here, where the /proc is not Volmo's.
    argv.insert(argv.end(), {"env", "ASAN_OPTIONS=detect_leaks=0"});
    argv.insert(argv.end(), prefix.begin(), prefix.end());
    argv.insert(argv.end(), runner_.begin(), runner_.end());
    argv.push_back(program.empty() ? exe_ : program);
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult run = RunProgram(argv, 120);
    EXPECT_FALSE(run.timed_out);
    std::map<std::string, std::string> reports = ParseReports(run.err);
    EXPECT_EQ(reports.count("victim-state"), 1u) << run.err;
    reports["out"] = run.out;
    return reports;
  }
};

TEST_F(PidNamespace, KillEndsTheProcessThatProcShowsNotItsNamesakeInside) {
  for (bool by_name : {true, false}) {
    const std::string name = UniqueName("nsVictim");
    std::map<std::string, std::string> reports =
        VolmoInNamespace({"-k", by_name ? name : "@VICTIM"}, name);
    EXPECT_EQ(reports["status"], "0") << "by name: " << by_name;
    EXPECT_EQ(reports["out"],
              "Terminating Process - " + reports["victim-id"] + " : " + name + "\n");
    EXPECT_EQ(reports["victim-state"], "ended");
    EXPECT_EQ(reports["bystander-state"], "running");
  }
}

// Without pidfd signals, an id from a /proc that is not Volmo's own namespace's would mean
// another process to kill(2): Volmo kills nobody and says so.
TEST_F(PidNamespace, WithoutPidfdSignalsKillsNobodyThere) {
  for (const char* filter : {"enosys", "eperm", "trap"}) {
    for (bool by_name : {true, false}) {
      const std::string name = UniqueName("nsVictim");
      std::map<std::string, std::string> reports = VolmoInNamespace(
          {"-k", by_name ? name : "@VICTIM"}, name, "", {VOLMO_SECCOMP_RUN, filter});
      EXPECT_EQ(reports["status"], "255") << filter << " by name: " << by_name;
      EXPECT_EQ(reports["out"], "Error: Opening process: " + reports["victim-id"] + "\n");
      EXPECT_EQ(reports["victim-state"], "running");
      EXPECT_EQ(reports["bystander-state"], "running");
    }
  }
}

TEST_F(PidNamespace, SearchPassesOverVolmoItselfThere) {
  const std::string self = UniqueName("nsVolmo");
  const std::string copy = dir_ + "/" + self;
  CopyExecutable(exe_, copy);
  std::map<std::string, std::string> reports =
      VolmoInNamespace({"-k", self}, UniqueName("nsVictim"), copy);
  EXPECT_EQ(reports["status"], "254");
  EXPECT_EQ(reports["out"], "Process not found : " + self + "\n");
  EXPECT_EQ(reports["victim-state"], "running");
  EXPECT_EQ(reports["bystander-state"], "running");
}

TEST_F(PidNamespace, InitOfItsOwnNamespaceCannotBeTerminated) {
  // The namespace's first process, a shell of the test's, runs Volmo and then reports: it
  // reports only if it is still there.
  std::vector<std::string> argv = {"unshare",
                                   "--pid",
                                   "--fork",
                                   "--mount-proc",
                                   "--kill-child",
                                   "sh",
                                   "-c",
                                   "\"$@\"; echo \"status $?\" >&2",
                                   "sh"};
  argv.insert(argv.end(), runner_.begin(), runner_.end());
  argv.insert(argv.end(), {exe_, "-k", "1"});
  RunResult run = RunProgram(argv, 120);
  EXPECT_EQ(run.out, "Error: Opening process: 1\n");
  EXPECT_EQ(run.err, "status 255\n");
}

}  // namespace

// End-to-end tests on Linux hosts that are locked down: pidfd signals taken away (an old kernel,
// a container's seccomp filter), processes in thousands of supplementary groups, and /proc
// mounted with hidepid. Every process killed here is one that the test started.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/e2e/end_to_end.h"
#include "tests/e2e/process_runner.h"

#ifndef VOLMO_SECCOMP_RUN
#define VOLMO_SECCOMP_RUN ""
#endif

namespace {

const char* const PIDFD_FILTERS[] = {"enosys", "eperm", "trap"};

std::vector<std::string> AsNobody() {
  return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

class LockedDown : public EndToEnd {
 protected:
  void SetUp() override {
    if (ForWindows()) GTEST_SKIP() << "these hosts are Linux ones";
    EndToEnd::SetUp();
  }

  // Runs Volmo with args behind the command prefix given.
  RunResult VolmoBehind(const std::vector<std::string>& prefix,
                        const std::vector<std::string>& args) {
    std::vector<std::string> argv = prefix;
    argv.insert(argv.end(), runner_.begin(), runner_.end());
    argv.push_back(exe_);
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult result = RunProgram(argv, 120);
    EXPECT_FALSE(result.timed_out);
    return result;
  }
};

// Without pidfd signals Volmo kills by kill(2), by id and by name, and a trapping filter does
// not end it.
TEST_F(LockedDown, KillsWherePidfdSignalsAreTakenAway) {
  for (const char* filter : PIDFD_FILTERS) {
    for (bool by_name : {false, true}) {
      Victim victim = StartVictim(VictimName());
      RunResult kill =
          VolmoBehind({VOLMO_SECCOMP_RUN, filter}, {"-k", by_name ? victim.name : victim.id});
      EXPECT_EQ(kill.exit_status, 0) << filter << " by name " << by_name << ": " << kill.err;
      EXPECT_EQ(kill.out, "Terminating Process - " + victim.id + " : " + victim.name + "\n");
      ExpectKilled(*victims_, victim);
    }
  }
}

// A filter's EPERM is told from the kernel's: a process that the user may not signal stays.
TEST_F(LockedDown, FilteredPidfdSignalsGrantNothingTheUserMayNotDo) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch users";
  Victim roots = StartVictim(VictimName());
  const std::string user_exe = dir_ + "/volmo";
  CopyExecutable(exe_, user_exe);
  for (const char* filter : PIDFD_FILTERS) {
    std::vector<std::string> argv = AsNobody();
    argv.insert(argv.end(), {VOLMO_SECCOMP_RUN, filter});
    argv.insert(argv.end(), runner_.begin(), runner_.end());
    argv.insert(argv.end(), {user_exe, "-k", roots.id});
    RunResult kill = RunProgram(argv, 120);
    EXPECT_EQ(kill.exit_status, 255) << filter;
    EXPECT_EQ(kill.out, "Error: Opening process: " + roots.id + "\n");
  }
  EXPECT_TRUE(victims_->IsRunning(roots));
}

// Installed set-user-ID or set-group-ID root by mistake, Volmo still acts with the rights of
// the user who runs it: root's process is neither listed nor killed for nobody. A copy given the
// capability to kill, the supported way, still kills by id.
TEST_F(LockedDown, SetuidInstallGrantsNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to install set-user-ID and switch users";
  if (!runner_.empty()) GTEST_SKIP() << "an emulator does not run with the executable's rights";
  Victim roots = StartVictim(VictimName());
  Victim nobodys = victims_->Start(VictimName(), AsNobody());
  auto run_as_nobody = [&](const std::string& exe, const std::vector<std::string>& args) {
    std::vector<std::string> argv = AsNobody();
    argv.insert(argv.end(), runner_.begin(), runner_.end());
    argv.push_back(exe);
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, 120);
  };
  for (const char* mode : {"4755", "2755", "6755"}) {
    const std::string copy = dir_ + "/volmo-" + mode;
    CopyExecutable(exe_, copy);
    ASSERT_EQ(RunProgram({"chmod", mode, copy}).exit_status, 0);
    RunResult listing = run_as_nobody(copy, {"-l"});
    EXPECT_EQ(listing.exit_status, 0) << mode << ": " << listing.err;
    EXPECT_EQ(listing.out.find(roots.id + "\t"), std::string::npos) << mode;
    EXPECT_NE(listing.out.find(nobodys.id + "\t" + nobodys.name + "\n"), std::string::npos) << mode;
    RunResult kill = run_as_nobody(copy, {"-k", roots.id});
    EXPECT_EQ(kill.exit_status, 255) << mode << ": " << kill.err;
    EXPECT_EQ(kill.out, "Error: Opening process: " + roots.id + "\n") << mode;
    EXPECT_TRUE(victims_->IsRunning(roots)) << mode;
  }
  if (RunProgram({"sh", "-c", "command -v setcap"}).exit_status != 0) return;
  const std::string capable = dir_ + "/volmo-capable";
  CopyExecutable(exe_, capable);
  ASSERT_EQ(RunProgram({"setcap", "cap_kill+ep", capable}).exit_status, 0);
  RunResult kill = run_as_nobody(capable, {"-k", roots.id});
  EXPECT_EQ(kill.exit_status, 0) << kill.err;
  EXPECT_EQ(kill.out, "Terminating Process - " + roots.id + " : [unknown]\n");
  ExpectKilled(*victims_, roots);
}

// setgroups lists for a process in some 3,000 supplementary groups, whose status then holds
// a Groups line of over 10 kB before its NSpid line.
std::vector<std::string> InManyGroups() {
  std::string groups;
  for (int group = 1; group <= 3000; ++group) {
    groups += (group > 1 ? "," : "") + std::to_string(100000 + group);
  }
  return {"setpriv", "--groups", groups, "--"};
}

// The init of Volmo's own pid namespace drops SIGKILL from inside: however long its status, or
// Volmo's own, killing it is never reported as done.
TEST_F(LockedDown, InitWithALongStatusIsNeverReportedTerminated) {
  if (geteuid() != 0) GTEST_SKIP() << "making pid namespaces and groups needs root";
  const std::string init_name = UniqueName("nsInit");
  const std::string init = dir_ + "/" + init_name;
  CopyExecutable("/bin/sh", init);
  for (bool init_in_groups : {true, false}) {
    for (const std::string& target : {std::string("1"), init_name}) {
      // The namespace's first process, a shell of the test's, runs Volmo and then reports: it
      // reports only if it is still there.
      std::vector<std::string> argv = init_in_groups ? InManyGroups() : std::vector<std::string>{};
      argv.insert(argv.end(), {"unshare", "--pid", "--fork", "--mount-proc", "--kill-child", init,
                               "-c", "\"$@\"; echo \"status $?\" >&2", init_name});
      if (!init_in_groups) {
        const std::vector<std::string> groups = InManyGroups();
        argv.insert(argv.end(), groups.begin(), groups.end());
      }
      RunResult run = VolmoBehind(argv, {"-k", target});
      EXPECT_EQ(run.out, "Error: Opening process: 1\n") << target << " " << init_in_groups;
      EXPECT_EQ(run.err, "status 255\n") << target << " " << init_in_groups;
    }
  }
}

// The id of a thread of the process pid other than its first.
std::string OtherThreadOf(pid_t pid) {
  std::string other;
  for (int tries = 0; tries < 1000 && other.empty(); ++tries, usleep(1000)) {
    DIR* tasks = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
    if (tasks == nullptr) break;
    while (dirent* entry = readdir(tasks)) {
      if (entry->d_name[0] != '.' && std::to_string(pid) != entry->d_name) other = entry->d_name;
    }
    closedir(tasks);
  }
  return other;
}

// On a /proc mounted with hidepid, a user's processes that /proc hides from the user (setuid,
// with file capabilities, non-dumpable) are still the user's to kill by id, unnamed; other
// users' processes, threads and processes that have ended still are not.
TEST_F(LockedDown, HidepidHidesNoProcessTheUserMayKill) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount /proc and switch users";
  const std::string user_exe = dir_ + "/volmo";
  CopyExecutable(exe_, user_exe);
  for (const char* hidepid : {"hidepid=2", "hidepid=invisible"}) {
    // Volmo runs as nobody in a mount namespace of its own, over a /proc of its own, mounted
    // with the option; the victims run in the test's.
    const std::vector<std::string> mounted = {
        "unshare",
        "--mount",
        "--propagation",
        "private",
        "sh",
        "-c",
        "mount -t proc -o \"$0\" proc /proc || exit 125; exec \"$@\"",
        hidepid};
    std::vector<std::string> probe = mounted;
    probe.push_back("true");
    if (RunProgram(probe).exit_status == 125 && std::string(hidepid) != "hidepid=2") {
      std::cout << "this kernel does not take " << hidepid << "\n";
      continue;
    }
    const std::vector<std::string> nobody = AsNobody();
    auto volmo_kill = [&](const std::string& id) {
      std::vector<std::string> argv = mounted;
      argv.insert(argv.end(), nobody.begin(), nobody.end());
      argv.insert(argv.end(), runner_.begin(), runner_.end());
      argv.insert(argv.end(), {user_exe, "-k", id});
      return RunProgram(argv, 120);
    };
    auto start_copy = [&](const char* base, const std::vector<std::string>& setup) {
      const std::string name = ProgramName(base);
      const std::string copy = dir_ + "/" + name;
      CopyExecutable(victims_->program(), copy);
      std::vector<std::string> command = setup;
      command.push_back(copy);
      EXPECT_EQ(RunProgram(command).exit_status, 0) << setup[0];
      command = nobody;
      command.insert(command.end(), {copy, "240"});
      return victims_->StartCommand(command, name);
    };

    struct Killable {
      const char* what;
      Victim victim;
    };
    std::vector<Killable> killable = {
        {"setuid", start_copy("hpSetuid", {"chmod", "4755"})},
        {"non-dumpable", victims_->Start(VictimName(), nobody, {"nondumpable"})}};
    if (RunProgram({"sh", "-c", "command -v setcap"}).exit_status == 0) {
      killable.push_back(
          {"file capability", start_copy("hpCapable", {"setcap", "cap_net_raw+ep"})});
    }

    // What stays refused: a process of root's, the thread of a hidden process, a hidden
    // process that has ended.
    Victim roots = StartVictim(VictimName());
    Victim threaded = victims_->Start(VictimName(), nobody, {"nondumpable", "mainexit"});
    const std::string thread = OtherThreadOf(threaded.pid);
    ASSERT_FALSE(thread.empty());
    Victim ended = start_copy("hpEnded", {"chmod", "4755"});
    kill(ended.pid, SIGKILL);
    ASSERT_TRUE(AwaitZombie(ended.pid));
    for (const std::string& id : {roots.id, thread, ended.id}) {
      RunResult result = volmo_kill(id);
      EXPECT_EQ(result.exit_status, 255) << hidepid << " " << id << ": " << result.err;
      EXPECT_EQ(result.out, "Error: Opening process: " + id + "\n") << hidepid;
    }
    EXPECT_TRUE(victims_->IsRunning(roots));
    EXPECT_TRUE(victims_->IsRunning(threaded));

    for (const Killable& k : killable) {
      RunResult result = volmo_kill(k.victim.id);
      EXPECT_EQ(result.exit_status, 0) << hidepid << " " << k.what << ": " << result.err;
      EXPECT_EQ(result.out, "Terminating Process - " + k.victim.id + " : [unknown]\n") << k.what;
      ExpectKilled(*victims_, k.victim);
    }
  }
}

}  // namespace

// End-to-end tests of the Windows build under Wine: what Volmo trusts. No library planted beside
// volmo.exe runs; a process is named by the system's record of its image, not by the loader entry
// in its own memory; a process still starting is named by nothing; an ended process is never
// reported terminated, whatever its exit code; command words are what was typed; the banner
// reads its version from a folder path of any length. The helpers: the victim (victim.cpp,
// pose=NAME rewrites its own loader entry), the launcher (launcher.cpp: a process ended with a
// chosen code, one created suspended, a library loaded by its bare name) and a planted
// version.dll (planted_version.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/end_to_end.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/wine_launcher.h"

#ifndef VOLMO_DEFAULT_PLANTED_LIBRARY
#define VOLMO_DEFAULT_PLANTED_LIBRARY ""
#endif

namespace {

const char PLANTED_LINE[] = "planted version.dll ran";

class WindowsTrust : public WineLaunches {};

// Wine takes its own version.dll unless told to search as Windows does; told so, a program that
// loads it by its bare name runs the planted copy beside it (the launcher shows that the plant
// works). volmo.exe beside the same copy never runs it, whatever the command, and its banner
// still reads the version.
TEST_F(WindowsTrust, LibraryPlantedBesideTheExecutableNeverRuns) {
  const std::string folder = dir_ + "/downloads";
  RunProgram({"mkdir", folder});
  CopyExecutable(Env("VOLMO_PLANTED_LIBRARY", VOLMO_DEFAULT_PLANTED_LIBRARY),
                 folder + "/version.dll");
  CopyExecutable(exe_, folder + "/volmo.exe");
  CopyExecutable(Launcher(), folder + "/launcher.exe");
  ScopedVariable overrides("WINEDLLOVERRIDES", "version=n,b");

  RunResult control = RunProgram({Runner(), folder + "/launcher.exe", "load", "version.dll"}, 120);
  EXPECT_EQ(control.exit_status, 0);
  EXPECT_EQ(control.out, std::string(PLANTED_LINE) + "\r\n") << "the plant does not work";

  RunResult banner = Volmo({}, folder + "/volmo.exe");
  EXPECT_EQ(banner.exit_status, 1);
  EXPECT_EQ(banner.out.substr(0, banner.out.find('\n') + 1), Out("Volmo Version 1, 0, 0, 2\n"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-l"}, {"-k", ProgramName("nobody")}, {"-h"}}) {
    RunResult run = Volmo(args, folder + "/volmo.exe");
    EXPECT_EQ(run.out.find(PLANTED_LINE), std::string::npos) << args[0];
    EXPECT_NE(run.out, "") << args[0];
  }
}

// A process that writes another name into its own loader entry is listed and killed by the name
// of its image: "-k" with the name it poses as finds nothing and it lives on. A posed name of 300
// units (beyond the name buffer, which Wine's module-name call overran) harms no search.
TEST_F(WindowsTrust, ProcessIsNamedByItsImageNotByItsLoaderEntry) {
  for (const std::string& pose : {UniqueName("posed") + ".exe", std::string(296, 'p') + ".exe"}) {
    Victim victim = victims_->Start(VictimName(), VictimRunner(), {"pose=" + pose});
    EXPECT_EQ(ListedIds(victim.name), std::vector<std::string>{victim.id}) << pose.size();
    EXPECT_EQ(ListedIds(pose), std::vector<std::string>{}) << pose.size();
    RunResult posed = Volmo({"-k", pose});
    EXPECT_EQ(posed.exit_status, 254) << pose.size();
    EXPECT_EQ(posed.out, Out("Process not found : " + pose + "\n"));
    EXPECT_TRUE(victims_->IsRunning(victim)) << pose.size();
    RunResult real = Volmo({"-k", victim.name});
    EXPECT_EQ(real.exit_status, 0) << pose.size();
    EXPECT_EQ(real.out, Out("Terminating Process - " + victim.id + " : " + victim.name + "\n"));
    ExpectKilled(*victims_, victim);
  }
}

// A process created suspended has no module list yet (its loader has not run): it is listed as
// "[unknown]", never by the image name that Wine would give for it, and ends by its id.
TEST_F(WindowsTrust, ProcessStillStartingIsNamedByNothing) {
  for (const std::string command : {"volmo.exe -l", "volmo.exe -k"}) {
    RunResult run = Launch("suspended", exe_, command);
    ASSERT_EQ(run.out.rfind("suspended ", 0), 0u) << run.out;
    const std::string id = run.out.substr(10, run.out.find("\r\n") - 10);
    EXPECT_EQ(run.exit_status, 0) << command;
    if (command == "volmo.exe -l") {
      EXPECT_NE(run.out.find("\r\n" + id + "\t[unknown]\r\n"), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("\r\nchild running\r\n"), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.out, Out("suspended " + id + "\nTerminating Process - " + id +
                             " : [unknown]\nchild ended\n"));
    }
  }
}

// A process that exited with 259, the code that means "still active", has ended all the same:
// its exit time says so, and Volmo reports the termination as failed (-3, 253 under Wine).
TEST_F(WindowsTrust, ProcessThatExitedWithTheStillActiveCodeIsNotReportedTerminated) {
  RunResult run = Launch("ended", exe_, "volmo.exe -k", "259");
  ASSERT_EQ(run.out.rfind("ended ", 0), 0u) << run.out;
  const std::string id = run.out.substr(6, run.out.find("\r\n") - 6);
  EXPECT_EQ(run.exit_status, 253);
  EXPECT_EQ(run.out, Out("ended " + id + "\nTerminating Process - " + id + " : [unknown]\n" +
                         "Error: Terminating process: " + id + "\n"));
}

// Command words are the UTF-16 text typed: full-width letters, a hyphen (U+2010) or a minus sign
// (U+2212), which code page 1252 would spell as "-l" or "-k", are unknown words, echoed without
// look-alikes; so is a kill target that no process bears.
TEST_F(WindowsTrust, CommandWordsAreWhatWasTyped) {
  Victim bystander = StartVictim(VictimName());
  struct Case {
    std::string typed, echoed;
  } cases[] = {
      {"\xEF\xBC\x8D\xEF\xBD\x8C", "??"},  // "－ｌ"
      {"\xE2\x80\x90l", "?l"},             // "‐l"
      {"\xE2\x88\x92K", "?K"},             // "−K"
      {"-\xEF\xBC\xAB", "-?"},             // "-Ｋ"
  };
  for (const Case& c : cases) {
    RunResult run = Volmo({c.typed, bystander.id});
    EXPECT_EQ(run.exit_status, 1) << c.echoed;
    EXPECT_EQ(run.out, "Unknown command: " + c.echoed);
  }
  const std::string tail = "-" + ProgramName("nobody");
  RunResult not_found = Volmo({"-k", "\xEF\xBC\xA1" + tail});  // "Ａ"
  EXPECT_EQ(not_found.exit_status, 254);
  EXPECT_EQ(not_found.out, Out("Process not found : ?" + tail + "\n"));
  EXPECT_TRUE(victims_->IsRunning(bystander));
}

// From a folder whose path is over 1,100 characters long (nested, as no single name may be
// longer than 255 bytes), the banner still reads the version.
TEST_F(WindowsTrust, BannerReadsTheVersionFromAFolderPathOfAnyLength) {
  std::string folder = dir_;
  while (WindowsPath(folder).size() <= 1100) {
    folder += "/" + std::string(200, 'd');
    RunProgram({"mkdir", folder});
  }
  CopyExecutable(exe_, folder + "/volmo.exe");
  RunResult run = Volmo({}, folder + "/volmo.exe");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), Out("Volmo Version 1, 0, 0, 2\n"));
}

}  // namespace

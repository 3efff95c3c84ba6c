// End-to-end tests of the Windows build under Wine: kill targets as a Windows user gives them.
// The launcher (launcher.cpp) starts volmo.exe through CreateProcessW with an exact UTF-16
// command line, where a program name is quoted in ways that the runtime splits differently from
// a naive reading; it also holds a process that has ended, as another program on Windows may.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/end_to_end.h"
#include "tests/e2e/process_runner.h"
#include "tests/e2e/wine_launcher.h"

namespace {

// Kill targets as a Windows user gives them.
class WindowsTargets : public WineLaunches {};

const char FULL_WIDTH_A[] = "\xEF\xBC\xA1";          // "Ａ", which code page 1252 spells "A"
const char CHINESE[] = "\xE4\xB8\xAD\xE6\x96\x87";   // "中文", spelled "??"
const char JAPANESE[] = "\xE6\x97\xA5\xE6\x9C\xAC";  // "日本", spelled "??"

// The target is the UTF-16 argument at its position, however the command line spells the
// program's name: "v"NAME reads as vNAME, and v" "x.exe as "v x.exe". Each target has a
// namesake that the code page spells alike; a reading of the command line that took the
// program's name apart differently would end the namesake, or find neither.
TEST_F(WindowsTargets, TargetIsTheArgumentAtItsPositionHoweverTheProgramNameIsQuoted) {
  struct Case {
    std::string program_text;  // "@" stands for the case's unique name and "-"
    std::string program_file;
    std::string target, namesake, printed;  // after the unique name, before ".exe"
  } cases[] = {
      {"\"v\"@" + std::string(FULL_WIDTH_A) + ".exe", "v@" + std::string(FULL_WIDTH_A) + ".exe",
       "A", FULL_WIDTH_A, "A"},
      {"\"v\"@A.exe", "v@A.exe", FULL_WIDTH_A, "A", "A"},
      {"\"v\"@" + std::string(CHINESE) + ".exe", "v@" + std::string(CHINESE) + ".exe", JAPANESE,
       CHINESE, "??"},
      {"v\" \"x.exe", "v x.exe", FULL_WIDTH_A, "A", "A"},
      {"v\" \"x.exe", "v x.exe", CHINESE, JAPANESE, "??"},
  };
  for (Case& c : cases) {
    const std::string base = UniqueName("line") + "-";
    for (std::string* text : {&c.program_text, &c.program_file}) {
      const size_t at = text->find('@');
      if (at != std::string::npos) text->replace(at, 1, base);
    }
    Victim namesake = StartVictim(base + c.namesake + ".exe");
    Victim target = StartVictim(base + c.target + ".exe");
    const std::string program = dir_ + "/" + c.program_file;
    CopyExecutable(exe_, program);
    RunResult run = Launch("run", program, c.program_text + " -k " + target.name);
    EXPECT_EQ(run.exit_status, 0) << c.program_text;
    EXPECT_EQ(run.out,
              Out("Terminating Process - " + target.id + " : " + base + c.printed + ".exe\n"));
    ExpectKilled(*victims_, target);
    EXPECT_TRUE(victims_->IsRunning(namesake)) << c.program_text;
  }
}

// Windows opens process ID by the ids ID+1 to ID+3 too; Volmo takes only the exact id.
TEST_F(WindowsTargets, IdsNextToARunningProcesssAreRefused) {
  Victim victim = StartVictim(VictimName());
  const unsigned long id = std::stoul(victim.id);
  for (unsigned long near : {id + 1, id + 3}) {
    RunResult run = Volmo({"-k", std::to_string(near)});
    EXPECT_EQ(run.exit_status, 255) << near;
    EXPECT_EQ(run.out, Out("Error: Opening process: " + std::to_string(near) + "\n"));
  }
  EXPECT_TRUE(victims_->IsRunning(victim));
}

// A process that has ended while another program holds it still opens by its id, and Wine
// reports its termination as done: Volmo says the termination failed, and exits -3 (253 as
// Wine's loader ends with the code's low byte).
TEST_F(WindowsTargets, ProcessThatHasEndedIsNotReportedAsTerminated) {
  RunResult run = Launch("ended", exe_, "volmo.exe -k");
  const size_t line_end = run.out.find("\r\n");
  ASSERT_EQ(run.out.rfind("ended ", 0), 0u) << run.out;
  const std::string id = run.out.substr(6, line_end - 6);
  EXPECT_EQ(run.exit_status, 253);
  EXPECT_EQ(run.out, Out("ended " + id + "\nTerminating Process - " + id + " : [unknown]\n" +
                         "Error: Terminating process: " + id + "\n"));
}

}  // namespace

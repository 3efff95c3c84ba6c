#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process/kill_command.h"
#include "process/process_list.h"
#include "tests/fake/fake_process_table.h"
#include "tests/unit/capture.h"

namespace {

CapturedRun RunKill(const char* target) {
  return RunCaptured([&] { return KillProcess(target, NativeText(target).c_str()); });
}

std::vector<DWORD> OpenAccessFor(DWORD id) {
  std::vector<DWORD> access;
  for (const FakeCall& call : FakeCallsOf(FAKE_OPEN)) {
    if (call.id == id) access.push_back(call.access);
  }
  return access;
}

class KillCommand : public testing::Test {
 protected:
  void SetUp() override {
    FakeReset();
    FakeSetOwnProcessId(77);
  }
  void TearDown() override {
    EXPECT_EQ(FakeOpenHandleCount(), 0) << "a handle was left open";
    EXPECT_LE(FakeMostHandlesOpenAtOnce(), 1) << "two handles were open at once";
  }
};

TEST_F(KillCommand, ById) {
  FakeAddProcess(FakeNamedProcess(1234, "notepad.exe"));
  CapturedRun run = RunKill("1234");
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.output, "Terminating Process - 1234 : notepad.exe\n");
  EXPECT_EQ(OpenAccessFor(1234), std::vector<DWORD>{0x0411});
  std::vector<FakeCall> terminates = FakeCallsOf(FAKE_TERMINATE);
  ASSERT_EQ(terminates.size(), 1u);
  EXPECT_EQ(terminates[0].id, 1234u);
  EXPECT_EQ(terminates[0].exit_code, 0xFFFFFFFFu);
}

TEST_F(KillCommand, WholeIdsNeverSearchByName) {
  struct Case {
    const char* target;
    DWORD id;
    const char* printed;
  } cases[] = {
      {" 42", 42, "42"},
      {"42\t\r\n", 42, "42"},
      {"+7", 7, "7"},
      {"007", 7, "7"},
      {"4294967295", 0xFFFFFFFF, "-1"},
      {"2147483648", 0x80000000, "-2147483648"},
  };
  for (const Case& c : cases) {
    FakeReset();
    FakeAddProcess(FakeNamedProcess(c.id, "victim.exe"));
    FakeAddProcess(
        FakeNamedProcess(99, c.target));  // a process named like the target: never chosen
    CapturedRun run = RunKill(c.target);
    EXPECT_EQ(run.result, 0) << c.target;
    EXPECT_EQ(run.output, std::string("Terminating Process - ") + c.printed + " : victim.exe\n");
    EXPECT_EQ(FakeTerminatedIds(), std::vector<DWORD>{c.id}) << c.target;
    EXPECT_TRUE(FakeCallsOf(FAKE_ENUM).empty()) << c.target;
  }
}

// A name that begins with digits is a name: the process of that name ends, never a bystander
// whose id the digits spell.
TEST_F(KillCommand, NamesThatBeginWithDigitsAreSearchedWhole) {
  struct Case {
    const char* target;
    DWORD bystander;
  } cases[] = {
      {"7z.exe", 7}, {"360Tray.exe", 360},  {"1Password.exe", 1},
      {"2to3", 2},   {"123abc", 123},       {"12 34", 12},
      {"+5x", 5},    {" 380-app.exe", 380}, {"-8-minus.exe", 0xFFFFFFF8},
  };
  for (const Case& c : cases) {
    FakeReset();
    FakeAddProcess(FakeNamedProcess(c.bystander, "bystander.exe"));
    FakeAddProcess(FakeNamedProcess(900, c.target));
    CapturedRun run = RunKill(c.target);
    EXPECT_EQ(run.result, 0) << c.target;
    EXPECT_EQ(run.output, std::string("Terminating Process - 900 : ") + c.target + "\n");
    EXPECT_EQ(FakeTerminatedIds(), std::vector<DWORD>{900}) << c.target;
  }
}

#ifdef _WIN32
// The UTF-16 text that the user typed decides: full-width digits, which the ANSI code page spells
// as "368", make a name, here one that no process bears.
TEST_F(KillCommand, FullWidthDigitsMakeANameOnWindows) {
  FakeAddProcess(FakeNamedProcess(368, "bystander.exe"));
  CapturedRun run =
      RunCaptured([] { return KillProcess("368-app.exe", L"\xFF13\xFF16\xFF18-app.exe"); });
  EXPECT_EQ(run.result, -2);
  EXPECT_EQ(run.output, "Process not found : 368-app.exe\n");
  EXPECT_TRUE(FakeCallsOf(FAKE_TERMINATE).empty());
}
#endif

// Windows opens process 316 by the ids 317 to 319 too. An id is taken only for the process that
// has exactly that id: the query handle says whose it is, and a terminate-only handle is taken
// only for an id that the enumeration lists.
TEST_F(KillCommand, AnIdOpensOnlyTheProcessOfExactlyThatId) {
  FakeSetOpenIgnoresLowBits(true);
  FakeAddProcess(FakeNamedProcess(316, "bystander.exe"));
  FakeProcess guarded = FakeNamedProcess(320, "guarded.exe");
  guarded.grants_read = false;
  FakeAddProcess(guarded);
  for (const char* target : {"317", "319", "321", "323"}) {
    CapturedRun run = RunKill(target);
    EXPECT_EQ(run.result, -1) << target;
    EXPECT_EQ(run.output, std::string("Error: Opening process: ") + target + "\n");
  }
  EXPECT_TRUE(FakeCallsOf(FAKE_TERMINATE).empty());

  EXPECT_EQ(RunKill("316").output, "Terminating Process - 316 : bystander.exe\n");
  EXPECT_EQ(RunKill("320").output, "Terminating Process - 320 : [unknown]\n");
  EXPECT_EQ(FakeTerminatedIds(), (std::vector<DWORD>{316, 320}));
}

TEST_F(KillCommand, FallsBackToTerminateAloneAndNamesTheProcessUnknown) {
  FakeProcess guarded = FakeNamedProcess(50, "guarded.exe");
  guarded.grants_read = false;
  FakeAddProcess(guarded);
  CapturedRun run = RunKill("50");
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.output, "Terminating Process - 50 : [unknown]\n");
  EXPECT_EQ(OpenAccessFor(50), (std::vector<DWORD>{0x0411, 0x0001}));
  EXPECT_EQ(FakeTerminatedIds(), std::vector<DWORD>{50});
}

TEST_F(KillCommand, OpenFailureReportsTheIdInSignedDecimal) {
  FakeProcess protected_process = FakeNamedProcess(60, "csrss.exe");
  protected_process.grants_terminate = false;
  FakeAddProcess(protected_process);
  struct Case {
    const char* target;
    const char* output;
  } cases[] = {
      {"60", "Error: Opening process: 60\n"},
      {"-5", "Error: Opening process: -5\n"},
      {"31337", "Error: Opening process: 31337\n"},
      {"+0031337", "Error: Opening process: 31337\n"},
      {"4294967295", "Error: Opening process: -1\n"},
  };
  for (const Case& c : cases) {
    CapturedRun run = RunKill(c.target);
    EXPECT_EQ(run.result, -1) << c.target;
    EXPECT_EQ(run.output, c.output);
  }
  EXPECT_EQ(OpenAccessFor(60), (std::vector<DWORD>{0x0411, 0x0001}));
  EXPECT_TRUE(FakeCallsOf(FAKE_TERMINATE).empty());
}

// A termination that the system refuses, and one of a process that has already ended (which
// still opens while another program holds it, and whose termination Wine reports as done), are
// failures, by id and by name. Its exit time tells that it ended, whatever code it exited with:
// 259 (STILL_ACTIVE) too. Where the times cannot be read, the exit code tells.
TEST_F(KillCommand, TerminationThatEndsNothingIsAFailure) {
  FakeProcess stubborn = FakeNamedProcess(70, "stubborn.exe");
  stubborn.terminate_refused = true;
  FakeAddProcess(stubborn);
  FakeProcess ended = FakeNamedProcess(80, "ended.exe");
  ended.ended = true;
  FakeAddProcess(ended);
  FakeProcess ended_still_active = FakeNamedProcess(84, "code259.exe");
  ended_still_active.ended = true;
  ended_still_active.exit_code = STILL_ACTIVE;
  FakeAddProcess(ended_still_active);
  FakeProcess ended_without_times = FakeNamedProcess(88, "timeless.exe");
  ended_without_times.ended = true;
  ended_without_times.exit_code = 3;
  ended_without_times.times_readable = false;
  FakeAddProcess(ended_without_times);
  struct Case {
    const char* target;
    const char* output;
  } cases[] = {
      {"70", "Terminating Process - 70 : stubborn.exe\nError: Terminating process: 70\n"},
      {"80", "Terminating Process - 80 : ended.exe\nError: Terminating process: 80\n"},
      {"ended.exe", "Terminating Process - 80 : ended.exe\nError: Terminating process: 80\n"},
      {"84", "Terminating Process - 84 : code259.exe\nError: Terminating process: 84\n"},
      {"88", "Terminating Process - 88 : timeless.exe\nError: Terminating process: 88\n"},
  };
  for (const Case& c : cases) {
    CapturedRun run = RunKill(c.target);
    EXPECT_EQ(run.result, -3) << c.target;
    EXPECT_EQ(run.output, c.output);
  }
  EXPECT_EQ(FakeTerminatedIds(), std::vector<DWORD>{});
}

// A process that the system marks critical (its end stops the machine) is refused as one that
// cannot be opened, by id and by name. A handle with terminate rights alone cannot tell, and
// the termination is asked for as before.
TEST_F(KillCommand, CriticalProcessIsRefusedAsUnopenable) {
  FakeProcess critical = FakeNamedProcess(90, "wininit.exe");
  critical.critical = true;
  FakeAddProcess(critical);
  for (const char* target : {"90", "WININIT.EXE"}) {
    CapturedRun run = RunKill(target);
    EXPECT_EQ(run.result, -1) << target;
    EXPECT_EQ(run.output, "Error: Opening process: 90\n");
  }
  EXPECT_TRUE(FakeCallsOf(FAKE_TERMINATE).empty());

  FakeReset();
  critical.grants_read = false;
  FakeAddProcess(critical);
  CapturedRun run = RunKill("90");
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.output, "Terminating Process - 90 : [unknown]\n");
  EXPECT_EQ(FakeTerminatedIds(), std::vector<DWORD>{90});
}

// A name too long for the name buffer is not read, so it is never compared cut: a target that
// spells only its beginning finds nothing, and the whole name is compared as "[unknown]".
TEST_F(KillCommand, NameTooLongToReadIsNeverComparedCut) {
  const std::string long_name(NAME_SIZE, 'n');
  FakeAddProcess(FakeNamedProcess(95, long_name));
  for (const std::string& target : {long_name.substr(0, NAME_SIZE - 1), long_name}) {
    CapturedRun run = RunKill(target.c_str());
    EXPECT_EQ(run.result, -2);
  }
  EXPECT_TRUE(FakeCallsOf(FAKE_TERMINATE).empty());
}

TEST_F(KillCommand, ByNameFindsTheFirstMatchWithoutRegardToCase) {
  FakeAddProcess(FakeNamedProcess(10, "explorer.exe"));
  FakeAddProcess(FakeNamedProcess(20, "notepad.exe"));
  FakeAddProcess(FakeNamedProcess(30, "NotePad.exe"));
  CapturedRun run = RunKill("NOTEPAD.EXE");
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.output, "Terminating Process - 20 : notepad.exe\n");
  EXPECT_EQ(FakeTerminatedIds(), std::vector<DWORD>{20});
  // The search opened candidates for query and read, stopped at the first match, then the
  // kill opened the match again; the later process of the same name was never touched.
  EXPECT_EQ(OpenAccessFor(10), std::vector<DWORD>{0x0410});
  EXPECT_EQ(OpenAccessFor(20), (std::vector<DWORD>{0x0410, 0x0411}));
  EXPECT_TRUE(OpenAccessFor(30).empty());
}

TEST_F(KillCommand, NotFoundEchoesTheTargetUnchanged) {
  FakeAddProcess(FakeNamedProcess(20, "notepad.exe"));
  FakeProcess hidden = FakeNamedProcess(21, "hidden.exe");
  hidden.grants_read = false;
  FakeAddProcess(hidden);
  // The ids that numbers beyond 32 bits would wrap to: none of them is ever chosen.
  FakeAddProcess(FakeNamedProcess(4, "four.exe"));
  FakeAddProcess(FakeNamedProcess(5, "five.exe"));
  FakeAddProcess(FakeNamedProcess(0x7FFFFFFF, "top.exe"));
  for (const char* target : {"notepad", "0", " -0 ", "0x1A", "--5", "", "4294967296", "4294967300",
                             "-4294967291", "-2147483649", "99999999999999999999", "  spaced name",
                             "hidden.exe", "%s%n", "notepad.exe "}) {
    CapturedRun run = RunKill(target);
    EXPECT_EQ(run.result, -2) << target;
    EXPECT_EQ(run.output, std::string("Process not found : ") + target + "\n");
  }
  EXPECT_TRUE(FakeCallsOf(FAKE_TERMINATE).empty());
}

TEST_F(KillCommand, SearchReachesEveryProcessOfALargeSnapshot) {
  FakeAddProcesses(1000, 499, "decoy");
  FakeAddProcess(FakeNamedProcess(5000, "last.exe"));
  CapturedRun run = RunKill("last.exe");
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.output, "Terminating Process - 5000 : last.exe\n");
  EXPECT_EQ(FakeTerminatedIds(), std::vector<DWORD>{5000});
}

TEST_F(KillCommand, SearchPassesOverVolmoItself) {
  FakeAddProcess(FakeNamedProcess(77, "volmo"));  // our own id, see SetUp
  FakeAddProcess(FakeNamedProcess(88, "volmo"));
  CapturedRun run = RunKill("volmo");
  EXPECT_EQ(run.output, "Terminating Process - 88 : volmo\n");
  EXPECT_TRUE(OpenAccessFor(77).empty());

  FakeReset();
  FakeSetOwnProcessId(77);
  FakeAddProcess(FakeNamedProcess(77, "volmo"));
  run = RunKill("volmo");
  EXPECT_EQ(run.result, -2);
  EXPECT_TRUE(FakeCallsOf(FAKE_TERMINATE).empty());
}

TEST_F(KillCommand, UnknownTargetMatchesAProcessWhoseNameCannotBeRead) {
  FakeAddProcess(FakeNamedProcess(10, "named.exe"));
  FakeProcess unreadable = FakeNamedProcess(11, "ghost.exe");
  unreadable.modules_readable = false;
  FakeAddProcess(unreadable);
  CapturedRun run = RunKill("[UNKNOWN]");
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.output, "Terminating Process - 11 : [unknown]\n");
}

TEST_F(KillCommand, ByNameSparesAProcessThatTookTheIdAfterTheSearch) {
  FakeProcess reused = FakeNamedProcess(40, "target.exe");
  reused.name_after_first_open = "stranger.exe";
  FakeAddProcess(reused);
  CapturedRun run = RunKill("target.exe");
  EXPECT_EQ(run.result, -2);
  EXPECT_EQ(run.output, "Process not found : target.exe\n");
  EXPECT_TRUE(FakeCallsOf(FAKE_TERMINATE).empty());
}

}  // namespace

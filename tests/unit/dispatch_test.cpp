#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "cli/version_banner.h"
#include "tests/fake/fake_process_table.h"
#include "tests/unit/capture.h"

namespace {

const char USAGE[] =
    "Usage: Volmo [command] ...\n"
    "   Volmo -l                                 - list processes\n"
    "   Volmo -k [ProcessID | ProcessName]       - kill process\n";

void ResetWithNotepad() {
  FakeReset();
  FakeAddProcess(FakeNamedProcess(8, "notepad.exe"));
}

class Dispatch : public testing::Test {
 protected:
  void SetUp() override { ResetWithNotepad(); }
  void TearDown() override { EXPECT_EQ(FakeOpenHandleCount(), 0) << "a handle was left open"; }
};

TEST_F(Dispatch, ListCommandIgnoresCaseAndFurtherArguments) {
  for (auto args : {std::vector<std::string>{"-l"}, {"-L"}, {"-l", "-k", "8"}}) {
    ResetWithNotepad();
    CapturedRun run = RunVolmo(args);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.output, "8\tnotepad.exe\n");
    EXPECT_TRUE(FakeTerminatedIds().empty());
  }
}

TEST_F(Dispatch, KillCommandIgnoresCaseAndArgumentsAfterTheTarget) {
  CapturedRun run = RunVolmo({"-K", "8", "9", "extra"});
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.output, "Terminating Process - 8 : notepad.exe\n");
  EXPECT_EQ(FakeTerminatedIds(), std::vector<DWORD>{8});
}

// When the processes cannot be enumerated, the listing and the search by name fail with one line
// on standard error and -5, the output check lets that stand, and standard output stays empty.
// A kill by id enumerates nothing and is not touched by it.
TEST_F(Dispatch, FailedEnumerationIsOneLineOnStandardErrorAndMinusFive) {
  struct Case {
    std::vector<std::string> args;
    DWORD error;
    const char* system_text;  // the text FormatMessageA gives for the error
    const char* reason;       // as printed
  } cases[] = {
      {{"-l"}, 2, "No such file or directory", "No such file or directory"},
      {{"-L"}, 5, "Access is denied.\r\n", "Access is denied"},
      {{"-k", "notepad.exe"}, 24, "Too many open files", "Too many open files"},
      {{"-k", "nobody.exe"},
       0x20000001,
       "/proc is not a proc file system",
       "/proc is not a proc file system"},
      {{"-l"},
       1117,
       "The request could not be performed\r\nbecause of an I/O error.\r\n",
       "The request could not be performed  because of an I/O error"},
      {{"-k", "notepad.exe"}, 4321, "", "system error 4321"},  // a code without a text
  };
  for (const Case& c : cases) {
    ResetWithNotepad();
    FakeSetEnumerationError(c.error, c.system_text);
    CapturedRun run = RunVolmo(c.args);
    EXPECT_EQ(run.result, -5) << c.reason;
    EXPECT_EQ(run.output, "") << c.reason;
    EXPECT_EQ(run.errors, std::string("Error: Enumerating processes: ") + c.reason + "\n");
    EXPECT_TRUE(FakeCallsOf(FAKE_OPEN).empty()) << c.reason;
  }

  ResetWithNotepad();
  FakeSetEnumerationError(2, "No such file or directory");
  CapturedRun by_id = RunVolmo({"-k", "8"});
  EXPECT_EQ(by_id.result, 0);
  EXPECT_EQ(by_id.output, "Terminating Process - 8 : notepad.exe\n");
  EXPECT_EQ(by_id.errors, "");
  EXPECT_EQ(FakeTerminatedIds(), std::vector<DWORD>{8});

  // A system that enumerates but lets nothing be opened gives an empty listing, and 0.
  FakeReset();
  FakeProcess denied = FakeNamedProcess(8, "notepad.exe");
  denied.grants_read = false;
  FakeAddProcess(denied);
  CapturedRun empty = RunVolmo({"-l"});
  EXPECT_EQ(empty.result, 0);
  EXPECT_EQ(empty.output + empty.errors, "");
}

std::string Banner() { return std::string("Volmo Version 1, 0, 0, 2\n") + ATTRIBUTION_LINE + "\n"; }

TEST_F(Dispatch, NoArgumentsPrintBannerThenUsageAndReturnOne) {
  CapturedRun run = RunVolmo({});
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.output, Banner() + USAGE);
  EXPECT_TRUE(FakeCalls().empty());
}

TEST_F(Dispatch, MissingKillTargetPrintsUsageAndTouchesNothing) {
  for (const char* word : {"-k", "-K"}) {
    CapturedRun run = RunVolmo({word});
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.output, USAGE);
  }
  EXPECT_TRUE(FakeCalls().empty());
}

TEST_F(Dispatch, UnknownCommandIsEchoedWithoutLineBreakAndFails) {
  for (const char* word : {"-x", "", "%s%n", "--l", "-list", "-l ", "l", "-kk", "/k", "/l",
                           "--kill", "-help", "/h", "?", "-h ", "--?"}) {
    CapturedRun run = RunVolmo({word, "8"});
    EXPECT_EQ(run.result, 1) << word;
    EXPECT_EQ(run.output, std::string("Unknown command: ") + word);
  }
  EXPECT_TRUE(FakeCalls().empty());
}

TEST_F(Dispatch, HelpWordsPrintBannerThenUsageAndSucceed) {
  for (const char* word : {"-h", "-H", "--help", "--HeLp", "-?", "/?"}) {
    CapturedRun run = RunVolmo({word, "-k", "8"});
    EXPECT_EQ(run.result, 0) << word;
    EXPECT_EQ(run.output, Banner() + USAGE) << word;
  }
  EXPECT_TRUE(FakeCalls().empty());
}

#ifdef _WIN32
// The command word is what the user typed, in UTF-16: the 8-bit text that the ANSI code page
// makes of a full-width or typeset dash and letter reads "-l" or "-k", but no command runs; the
// 8-bit text is what the message echoes.
TEST_F(Dispatch, CommandWordsAreDecidedOnTheTextAsTyped) {
  struct Case {
    const wchar_t* typed;
    char echoed[8];
  } cases[] = {
      {L"\xFF0D\xFF4C", "-l"},  // full-width "－ｌ"
      {L"\x2010l", "-l"},       // hyphen, as a typeset manual gives "-l"
      {L"\x2212K", "-K"},       // minus sign
      {L"-\xFF2B", "-K"},       // full-width "Ｋ"
      {L"\xFF0Fh", "/h"},       // full-width solidus
  };
  for (Case& c : cases) {
    char program[] = "volmo", target[] = "8";
    char* argv[] = {program, c.echoed, target, nullptr};
    wchar_t native_program[] = L"volmo", native_target[] = L"8";
    std::wstring typed = c.typed;
    wchar_t* native_argv[] = {native_program, &typed[0], native_target, nullptr};
    CapturedRun run = RunCaptured([&] { return DispatchCommand(3, argv, native_argv); });
    EXPECT_EQ(run.result, 1) << c.echoed;
    EXPECT_EQ(run.output, std::string("Unknown command: ") + c.echoed);
  }
  EXPECT_TRUE(FakeCalls().empty());
}
#endif

TEST_F(Dispatch, DegenerateArgumentVectorsPrintUsage) {
  char* empty_vector[] = {nullptr};
  CapturedRun run = RunCaptured([&] { return DispatchWithNativeArguments(0, empty_vector); });
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.output, Banner() + USAGE);

  // A count that claims a target the vector does not hold.
  char program[] = "volmo", kill[] = "-k";
  char* short_vector[] = {program, kill, nullptr};
  run = RunCaptured([&] { return DispatchWithNativeArguments(3, short_vector); });
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.output, USAGE);
  EXPECT_TRUE(FakeCalls().empty());
}

#ifdef _WIN32
const char NULL_DEVICE[] = "NUL";
#else
const char NULL_DEVICE[] = "/dev/null";
#endif

// Runs the entry function with standard output on a descriptor that refuses every write (a file
// open for reading only), and captures standard error.
CapturedRun RunWithUnwritableOutput(std::vector<std::string> args, std::string* errors) {
  const std::string path = testing::TempDir() + "volmo-unwritable";
  std::ofstream(path).put('x');
  std::fflush(stdout);
  const int saved = dup(1);
  const int read_only = open(path.c_str(), O_RDONLY);
  dup2(read_only, 1);
  close(read_only);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("volmo"));
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  testing::internal::CaptureStderr();
  const int result = DispatchWithNativeArguments(static_cast<int>(argv.size() - 1), argv.data());
  *errors = testing::internal::GetCapturedStderr();
  // Whatever the run left in the buffer goes nowhere; then the test's own output comes back.
  const int null_device = open(NULL_DEVICE, O_WRONLY);
  dup2(null_device, 1);
  close(null_device);
  std::fflush(stdout);
  std::clearerr(stdout);
  std::cout.clear();
  dup2(saved, 1);
  close(saved);
  std::remove(path.c_str());
  return CapturedRun{result, "", ""};
}

TEST_F(Dispatch, OutputThatCannotBeWrittenIsAFailureToldOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    int result;
    std::vector<DWORD> terminated;  // the command still does its work: only its report is lost
  } cases[] = {
      {{"-l"}, -4, {}}, {{"-k", "8"}, -4, {8}}, {{"-k", "nobody.exe"}, -2, {}},
      {{"-x"}, 1, {}},  {{"-h"}, -4, {}},       {{}, 1, {}},
  };
  for (const Case& c : cases) {
    ResetWithNotepad();
    std::string errors;
    CapturedRun run = RunWithUnwritableOutput(c.args, &errors);
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(run.result, c.result) << what;
    EXPECT_EQ(errors.rfind("Error: Writing standard output", 0), 0u) << what << ": " << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << what << ": " << errors;
    EXPECT_EQ(FakeTerminatedIds(), c.terminated) << what;
  }
}

}  // namespace

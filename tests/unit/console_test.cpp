// Standard output that is a console: every text of the run goes to it in UTF-16, in the order
// written, names and the echoed target in the system's own text, and nothing through the C
// runtime's buffer. The fake's console records what reaches it. On Linux, whose own text is
// 8-bit, the fake's ANSI code page is Latin-1; the Windows build reads names in UTF-16 and
// converts the program's 8-bit text with the system's code page (the texts here are ASCII).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/version_banner.h"
#include "tests/fake/fake_process_table.h"
#include "tests/unit/capture.h"

namespace {

std::u16string Utf16(const std::string& latin1) {
  std::u16string text;
  for (char c : latin1) text += static_cast<char16_t>(static_cast<unsigned char>(c));
  return text;
}

class ConsoleOutput : public testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { EXPECT_EQ(FakeOpenHandleCount(), 0) << "a handle was left open"; }
  static void Reset() {
    FakeReset();
    FakeAddProcess(FakeNamedProcess(8, "notepad.exe"));
    FakeAddProcess(FakeNamedProcess(12, "caf\xE9.exe"));
    FakeAddProcess(FakeNamedProcess(16, "c\x01lear\x7F.exe"));
    FakeProcess stubborn = FakeNamedProcess(24, "stubborn.exe");
    stubborn.terminate_refused = true;
    FakeAddProcess(stubborn);
    FakeSetConsole(true);
  }
};

TEST_F(ConsoleOutput, EveryTextGoesToTheConsoleInOrderWithCrLf) {
  const std::string usage =
      "Usage: Volmo [command] ...\r\n"
      "   Volmo -l                                 - list processes\r\n"
      "   Volmo -k [ProcessID | ProcessName]       - kill process\r\n";
  struct Case {
    std::vector<std::string> args;
    int result;
    std::string shown;  // Latin-1, each byte one UTF-16 unit
  } cases[] = {
      {{}, 1, std::string("Volmo Version 1, 0, 0, 2\r\n") + ATTRIBUTION_LINE + "\r\n" + usage},
      {{"-l"}, 0, "8\tnotepad.exe\r\n12\tcaf\xE9.exe\r\n16\tc?lear?.exe\r\n24\tstubborn.exe\r\n"},
      {{"-k", "caf\xE9.exe"}, 0, "Terminating Process - 12 : caf\xE9.exe\r\n"},
      {{"-k", "24"},
       -3,
       "Terminating Process - 24 : stubborn.exe\r\nError: Terminating process: 24\r\n"},
      {{"-k", "99"}, -1, "Error: Opening process: 99\r\n"},
      {{"-k", "nobody\xE9.exe"}, -2, "Process not found : nobody\xE9.exe\r\n"},
      {{"-k"}, 1, usage},
      {{"-x%s"}, 1, "Unknown command: -x%s"},
  };
  for (const Case& c : cases) {
    Reset();
    CapturedRun run = RunVolmo(c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(run.result, c.result) << what;
    EXPECT_EQ(FakeConsoleText(), Utf16(c.shown)) << what;
    EXPECT_EQ(run.output, "") << what << ": nothing goes through the runtime's buffer";
  }
}

TEST_F(ConsoleOutput, ARefusedWriteIsFailedOutput) {
  struct Case {
    std::vector<std::string> args;
    int result;
    std::vector<DWORD> terminated;  // the command still does its work
  } cases[] = {
      {{"-l"}, -4, {}},
      {{"-k", "8"}, -4, {8}},
      {{"-k", "nobody.exe"}, -2, {}},
      {{}, 1, {}},
  };
  for (const Case& c : cases) {
    Reset();
    FakeSetConsoleWriteFails(true);
    CapturedRun run = RunVolmo(c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(run.result, c.result) << what;
    EXPECT_EQ(run.errors, "Error: Writing standard output: the console refused the text\n") << what;
    EXPECT_EQ(FakeTerminatedIds(), c.terminated) << what;
    EXPECT_EQ(run.output, "") << what;
  }
}

TEST_F(ConsoleOutput, TheConsoleBelongsToOneRun) {
  CapturedRun at_console = RunVolmo({"-k", "8"});
  EXPECT_EQ(FakeConsoleText(), u"Terminating Process - 8 : notepad.exe\r\n");
  // Standard output is asked anew for each run: a file or pipe gets bytes again.
  FakeSetConsole(false);
  CapturedRun to_file = RunVolmo({"-x"});
  EXPECT_EQ(to_file.output, "Unknown command: -x");
  EXPECT_EQ(FakeConsoleText(), u"Terminating Process - 8 : notepad.exe\r\n");
}

#ifdef _WIN32
// A name as the ANSI code page spells it, as a file or pipe gets it.
std::string Ansi(const std::u16string& name) {
  std::wstring wide(name.begin(), name.end());
  char text[MAX_PATH];
  const int size =
      WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, text, MAX_PATH, nullptr, nullptr);
  return size > 0 ? std::string(text) : std::string();
}

// Windows: a name beyond the ANSI code page reads "??" in 8-bit text. The console shows the
// UTF-16 name that the system gives and the UTF-16 target that the user typed; a file or pipe
// gets the name in the ANSI code page.
TEST_F(ConsoleOutput, NamesBeyondTheCodePageShowAsTheSystemGivesThem) {
  FakeReset();
  FakeProcess japanese = FakeNamedProcess(8, "??.exe");
  japanese.wide_name = u"\u65E5\u672C.exe";
  FakeAddProcess(japanese);
  FakeProcess escape = FakeNamedProcess(12, "?.exe");
  escape.wide_name = u"\u001B\u2019.exe";  // an escape and "’"
  FakeAddProcess(escape);
  // C1 controls, CSI and NEL, which a console may obey: in UTF-16 they are characters of their
  // own, whatever the ANSI code page makes of the bytes 0x80 to 0x9F.
  FakeProcess csi = FakeNamedProcess(16, "csi?2J?.exe");
  csi.wide_name = u"csi\u009B2J\u0085.exe";
  FakeAddProcess(csi);

  CapturedRun to_file = RunVolmo({"-l"});
  EXPECT_EQ(to_file.output, "8\t" + Ansi(u"\u65E5\u672C.exe") + "\n12\t?" + Ansi(u"\u2019.exe") +
                                "\n16\t" + Ansi(u"csi\u009B2J\u0085.exe") + "\n");

  FakeSetConsole(true);
  RunVolmo({"-l"});
  const std::u16string listed = u"8\t\u65E5\u672C.exe\r\n12\t?\u2019.exe\r\n16\tcsi?2J?.exe\r\n";
  EXPECT_EQ(FakeConsoleText(), listed);

  char program[] = "volmo", kill[] = "-k", target[] = "??_nobody.exe";
  char* argv[] = {program, kill, target, nullptr};
  wchar_t native_program[] = L"volmo", native_kill[] = L"-k",
          native_target[] = L"\u65E5\u672C_nobody.exe";
  wchar_t* native_argv[] = {native_program, native_kill, native_target, nullptr};
  CapturedRun not_found = RunCaptured([&] { return DispatchCommand(3, argv, native_argv); });
  EXPECT_EQ(not_found.result, -2);
  EXPECT_EQ(FakeConsoleText(), listed + u"Process not found : \u65E5\u672C_nobody.exe\r\n");
}
#endif

}  // namespace

// End-to-end tests of the Windows build at a console, under Wine. In a terminal Wine gives a
// console program a console (conhost), which shows 8-bit text through its OEM code page; Volmo
// writes its text there in UTF-16 instead. The terminal is a pane of a private tmux server,
// read back with capture-pane. The same runs into a pipe keep the 8-bit bytes of the ANSI code
// page (1252, from the C.UTF-8 locale), for scripts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/version_banner.h"
#include "tests/e2e/end_to_end.h"
#include "tests/e2e/process_runner.h"

namespace {

// Wine takes its ANSI code page from the Unix locale: C.UTF-8 gives 1252.
const std::vector<std::string> UTF8_LOCALE = {"env", "LC_ALL=C.UTF-8"};

// Quoted for the shell.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The screen's lines that hold text, trailing blanks cut, without tmux's own line for the pane
// whose program has ended.
std::vector<std::string> ScreenLines(const std::string& screen) {
  std::vector<std::string> lines;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty() && line.rfind("Pane is dead", 0) != 0) lines.push_back(line);
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += line + "\n";
  return joined;
}

struct ConsoleRun {
  int exit_status;                 // -1 when the run did not end in time
  std::vector<std::string> lines;  // the screen's lines that hold text
};

class Console : public EndToEnd {
 protected:
  void SetUp() override {
    if (!ForWindows()) GTEST_SKIP() << "the Windows console, under Wine";
    EndToEnd::SetUp();
  }

  // Runs volmo.exe in a terminal of a tmux server of its own and reads the screen once the run
  // has ended and the screen shows awaited. The shell in the pane writes the exit status to a
  // file. Wine's console host draws on the terminal by itself, and may finish after the
  // program has ended: the screen is read again until the awaited text is there, or for a
  // minute, and the test then judges what it shows.
  ConsoleRun VolmoAtConsole(const std::vector<std::string>& args, const std::string& awaited) {
    const std::string dir = dir_ + "/console-" + std::to_string(++console_runs_);
    mkdir(dir.c_str(), 0755);
    const std::string status_path = dir + "/status";
    std::ofstream script(dir + "/run.sh");
    script << "export WINEPREFIX=" << Quote(Env("WINEPREFIX"))
           << " WINEDEBUG=-all LC_ALL=C.UTF-8\n";
    for (const std::string& word : runner_) script << Quote(word) << " ";
    script << Quote(exe_);
    for (const std::string& arg : args) script << " " << Quote(arg);
    script << "\necho $? > " << Quote(status_path + ".part") << " && mv "
           << Quote(status_path + ".part") << " " << Quote(status_path) << "\n";
    script.close();
    // The pane stays when its shell ends, so that its screen can still be read.
    std::ofstream(dir + "/tmux.conf") << "set-option -g remain-on-exit on\n";

    std::vector<std::string> tmux = UTF8_LOCALE;
    for (const char* word : {"tmux", "-u", "-S"}) tmux.push_back(word);
    tmux.push_back(dir + "/socket");
    tmux.push_back("-f");
    tmux.push_back(dir + "/tmux.conf");
    auto run_tmux = [&](std::vector<std::string> command) {
      command.insert(command.begin(), tmux.begin(), tmux.end());
      return RunProgram(command);
    };
    // Wide enough that no line wraps; what scrolls off the top is read from the pane's history.
    RunResult started =
        run_tmux({"new-session", "-d", "-x", "300", "-y", "100", "sh " + Quote(dir + "/run.sh")});
    EXPECT_EQ(started.exit_status, 0) << "tmux (Debian: tmux): " << started.err;

    ConsoleRun run{-1, {}};
    for (int waited = 0; started.exit_status == 0 && waited < 600; ++waited) {
      if (run.exit_status == -1) std::ifstream(status_path) >> run.exit_status;
      if (run.exit_status != -1) {
        run.lines = ScreenLines(run_tmux({"capture-pane", "-p", "-J", "-S", "-"}).out);
        if (Joined(run.lines).find(awaited) != std::string::npos) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_NE(run.exit_status, -1) << "the run at the console did not end";
    run_tmux({"kill-server"});
    return run;
  }

  // The same run with standard output on a pipe.
  RunResult VolmoIntoPipe(const std::vector<std::string>& args) {
    std::vector<std::string> argv = UTF8_LOCALE;
    argv.insert(argv.end(), runner_.begin(), runner_.end());
    argv.push_back(exe_);
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, 120);
  }

  Victim StartVictimInUtf8(const std::string& name) {
    std::vector<std::string> prefix = UTF8_LOCALE;
    prefix.insert(prefix.end(), runner_.begin(), runner_.end());
    return victims_->Start(name, prefix);
  }

  int console_runs_ = 0;
};

// The screen shows a listing line as the id, blanks where the tab was, and the name.
bool ShowsListingLine(const std::vector<std::string>& lines, const std::string& id,
                      const std::string& name) {
  for (const std::string& line : lines) {
    if (line.compare(0, id.size(), id) != 0 || line.size() <= id.size() || line[id.size()] != ' ')
      continue;
    if (line.substr(line.find_first_not_of(' ', id.size())) == name) return true;
  }
  return false;
}

struct NamedVictim {
  const char* suffix;  // in UTF-8, as the screen shows it
  const char* ansi;    // in code page 1252, as a pipe gets it
  Victim victim;
};

TEST_F(Console, NamesShowAsTheyAreWhileAPipeGetsTheCodePagesBytes) {
  const std::string base = UniqueName("console") + "-";
  NamedVictim named[] = {
      {"caf\xC3\xA9", "caf\xE9", {}},          // "café": "cafΘ" in code page 437
      {"Bob\xE2\x80\x99s", "Bob\x92s", {}},    // "Bob’s": "BobÆs" in code page 437
      {"\xE6\x97\xA5\xE6\x9C\xAC", "??", {}},  // "日本": beyond code page 1252
  };
  for (NamedVictim& n : named) n.victim = StartVictimInUtf8(base + n.suffix + ".exe");

  // The victims are listed in the order they started: the last one's line comes last.
  ConsoleRun listing = VolmoAtConsole({"-l"}, named[2].victim.name + "\n");
  EXPECT_EQ(listing.exit_status, 0);
  RunResult piped = VolmoIntoPipe({"-l"});
  EXPECT_EQ(piped.exit_status, 0);
  for (const NamedVictim& n : named) {
    EXPECT_TRUE(ShowsListingLine(listing.lines, n.victim.id, n.victim.name))
        << n.victim.name << " in:\n"
        << Joined(listing.lines);
    EXPECT_NE(piped.out.find(Out(n.victim.id + "\t" + base + n.ansi + ".exe\n")), std::string::npos)
        << n.ansi;
  }

  // The terminating line names the process in UTF-16 at the console, in 8-bit on a pipe.
  const std::string terminating =
      "Terminating Process - " + named[2].victim.id + " : " + named[2].victim.name + "\n";
  ConsoleRun killed = VolmoAtConsole({"-k", named[2].victim.name}, terminating);
  EXPECT_EQ(killed.exit_status, 0);
  EXPECT_EQ(Joined(killed.lines), terminating);
  ExpectKilled(*victims_, named[2].victim);
  RunResult killed_piped = VolmoIntoPipe({"-k", named[1].victim.name});
  EXPECT_EQ(killed_piped.exit_status, 0);
  EXPECT_EQ(killed_piped.out, Out("Terminating Process - " + named[1].victim.id + " : " + base +
                                  named[1].ansi + ".exe\n"));
  ExpectKilled(*victims_, named[1].victim);
}

TEST_F(Console, TheTargetAndTheProgramsOwnTextShowAsTyped) {
  // "nobody-日本’é.exe": the echo is the target's UTF-16 text, with no "?".
  const std::string stem = UniqueName("nobody") + "-";
  const std::string nobody = stem + "\xE6\x97\xA5\xE6\x9C\xAC\xE2\x80\x99\xC3\xA9.exe";
  const std::string not_found = "Process not found : " + nobody + "\n";
  ConsoleRun not_found_run = VolmoAtConsole({"-k", nobody}, not_found);
  EXPECT_EQ(not_found_run.exit_status, 254);
  EXPECT_EQ(Joined(not_found_run.lines), not_found);
  EXPECT_EQ(VolmoIntoPipe({"-k", nobody}).out,
            Out("Process not found : " + stem + "??\x92\xE9.exe\n"));

  // The command word is 8-bit text, converted from the ANSI code page: "-Bob’s-é".
  const std::string word = "-Bob\xE2\x80\x99s-\xC3\xA9";
  ConsoleRun unknown = VolmoAtConsole({word}, "Unknown command: " + word + "\n");
  EXPECT_EQ(unknown.exit_status, 1);
  EXPECT_EQ(Joined(unknown.lines), "Unknown command: " + word + "\n");
  EXPECT_EQ(VolmoIntoPipe({word}).out, "Unknown command: -Bob\x92s-\xE9");

  // Banner and usage, in the order they are written.
  const std::string usage_text = std::string("Volmo Version 1, 0, 0, 2\n") + ATTRIBUTION_LINE +
                                 "\n" +
                                 "Usage: Volmo [command] ...\n"
                                 "   Volmo -l                                 - list processes\n"
                                 "   Volmo -k [ProcessID | ProcessName]       - kill process\n";
  ConsoleRun usage = VolmoAtConsole({}, "kill process\n");
  EXPECT_EQ(usage.exit_status, 1);
  EXPECT_EQ(Joined(usage.lines), usage_text);
}

}  // namespace

// The end-to-end tests that run Windows programs under Wine through the launcher (launcher.cpp),
// which starts a program with an exact UTF-16 command line and stages the processes it meets.
#ifndef VOLMO_TESTS_E2E_WINE_LAUNCHER_H
#define VOLMO_TESTS_E2E_WINE_LAUNCHER_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/end_to_end.h"
#include "tests/e2e/process_runner.h"

#ifndef VOLMO_DEFAULT_LAUNCHER
#define VOLMO_DEFAULT_LAUNCHER ""
#endif

inline std::string Hex(const std::string& bytes) {
  static const char DIGITS[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += DIGITS[c >> 4];
    hex += DIGITS[c & 15];
  }
  return hex;
}

// A Unix path as Wine's drive Z: shows it.
inline std::string WindowsPath(const std::string& path) {
  std::string windows = "Z:" + path;
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

// Windows only, in code page 1252 with UTF-8 file names.
class WineLaunches : public EndToEnd {
 protected:
  void SetUp() override {
    if (!ForWindows()) GTEST_SKIP() << "Windows programs, under Wine";
    EndToEnd::SetUp();
    locale_.reset(new ScopedVariable("LC_ALL", "C.UTF-8"));
  }
  void TearDown() override {
    locale_.reset();
    EndToEnd::TearDown();
  }

  static std::string Launcher() { return Env("VOLMO_LAUNCHER", VOLMO_DEFAULT_LAUNCHER); }

  // Runs program (a Unix path) with that UTF-16 command line (given in UTF-8) through the
  // launcher in mode, with a further argument where the mode takes one (see launcher.cpp).
  RunResult Launch(const std::string& mode, const std::string& program,
                   const std::string& command_line, const std::string& extra = "") {
    std::vector<std::string> argv = runner_;
    argv.insert(argv.end(), {Launcher(), mode, Hex(WindowsPath(program)), Hex(command_line)});
    if (!extra.empty()) argv.push_back(extra);
    RunResult result = RunProgram(argv, 120);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.err, "");
    return result;
  }

  std::unique_ptr<ScopedVariable> locale_;
};

#endif

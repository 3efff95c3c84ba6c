// The fixture of the end-to-end tests: the program under test, the victims, and what differs
// between the platforms. The same tests run the Linux executable natively and the Windows one
// under a loader (VOLMO_RUNNER), knowing where the bytes differ: CR LF line ends and ".exe"
// names on Windows.
#ifndef VOLMO_TESTS_E2E_END_TO_END_H
#define VOLMO_TESTS_E2E_END_TO_END_H

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/process_runner.h"

#ifndef VOLMO_DEFAULT_RUNNER
#define VOLMO_DEFAULT_RUNNER ""
#endif
#ifndef VOLMO_DEFAULT_TARGET
#define VOLMO_DEFAULT_TARGET "linux"
#endif

inline std::string Env(const char* name, const char* fallback = "") {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

inline std::string ProgramUnderTest() { return Env("VOLMO_EXE", VOLMO_DEFAULT_EXE); }
inline std::string VictimProgram() { return Env("VOLMO_VICTIM", VOLMO_DEFAULT_VICTIM); }
inline std::string Runner() { return Env("VOLMO_RUNNER", VOLMO_DEFAULT_RUNNER); }
inline bool ForWindows() { return Env("VOLMO_TARGET", VOLMO_DEFAULT_TARGET) == "windows"; }
// A Linux build for another processor, run under qemu-user. Its victims stay native programs.
// Seen from outside, an emulated process's executable is the emulator; but qemu-user answers a
// process's own /proc entry with the program it runs, so Volmo still lists itself as itself.
inline bool UnderEmulator() { return !ForWindows() && !Runner().empty(); }

// Text as it leaves the program: every "\n" is CR LF on Windows.
inline std::string Out(const std::string& text) {
  if (!ForWindows()) return text;
  std::string converted;
  for (char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

// Quoted for the shell.
inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The victim ended long before its sleep was over: on Linux by SIGKILL. Under Wine the loader
// process ends with status 0 whatever exit code Windows gave the process, so only its end counts.
inline void ExpectKilled(VictimSet& victims, const Victim& victim) {
  int status = 0;
  ASSERT_TRUE(victims.WaitEnded(victim, &status)) << victim.name << " still runs";
  if (!ForWindows()) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << victim.name;
  }
}

// The whole of a file, as bytes.
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The little-endian number of `bytes` bytes at `at`.
inline std::uint32_t Little(const std::string& b, size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(b.at(at + i));
  return value;
}

// The offset of the numbered type entries in a PE file's resource root directory, and their
// count; 0 when the file has no resource section.
inline size_t PeResourceTypes(const std::string& pe, size_t* count) {
  const size_t header = Little(pe, 0x3C, 4);
  if (pe.compare(header, 4, std::string("PE\0\0", 4)) != 0) return 0;
  const size_t sections = Little(pe, header + 6, 2);
  const size_t table = header + 24 + Little(pe, header + 20, 2);
  for (size_t i = 0; i < sections; ++i) {
    const size_t section = table + 40 * i;
    if (pe.compare(section, 6, std::string(".rsrc\0", 6)) != 0) continue;
    const size_t root = Little(pe, section + 20, 4);
    const size_t named = Little(pe, root + 12, 2);
    *count = Little(pe, root + 14, 2);
    return root + 16 + 8 * named;
  }
  return 0;
}

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    exe_ = ProgramUnderTest();
    if (!Runner().empty()) runner_.push_back(Runner());
    dir_ = MakeTempDir();
    victims_ = std::make_unique<VictimSet>(VictimProgram(), dir_);
  }
  void TearDown() override {
    victims_.reset();
    RemoveTree(dir_);
  }

  RunResult Volmo(const std::vector<std::string>& args, const std::string& program = "") {
    std::vector<std::string> argv = runner_;
    argv.push_back(program.empty() ? exe_ : program);
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult result = RunProgram(argv, 120);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.err, "") << "Volmo writes only to standard output";
    return result;
  }

  // The same with standard output sent to a file (created or emptied first).
  RunResult VolmoWritingTo(const std::string& file, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"sh", "-c", "exec \"$@\" > \"$0\"", file};
    argv.insert(argv.end(), runner_.begin(), runner_.end());
    argv.push_back(exe_);
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult result = RunProgram(argv, 120);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.err, "") << "Volmo writes only to standard output";
    return result;
  }

  // A unique program name in the platform's form, and a path under it in the test's directory.
  static std::string ProgramName(const char* base) {
    return UniqueName(base) + (ForWindows() ? ".exe" : "");
  }
  std::string ProgramPath(const char* base) { return dir_ + "/" + ProgramName(base); }

  std::string VictimName() { return ProgramName("volmoVictim"); }

  // What victims are started under: Wine for Windows victims, nothing for native ones.
  std::vector<std::string> VictimRunner() const {
    return UnderEmulator() ? std::vector<std::string>{} : runner_;
  }
  Victim StartVictim(const std::string& name) { return victims_->Start(name, VictimRunner()); }

  // The ids that a listing shows for a name, in listing order.
  std::vector<std::string> ListedIds(const std::string& name) {
    RunResult listing = Volmo({"-l"});
    EXPECT_EQ(listing.exit_status, 0);
    std::vector<std::string> ids;
    const std::string tail = "\t" + name + Out("\n");
    size_t start = 0;
    while (start < listing.out.size()) {
      size_t end = listing.out.find('\n', start);
      if (end == std::string::npos) break;
      std::string line = listing.out.substr(start, end + 1 - start);
      size_t tab = line.find('\t');
      if (tab != std::string::npos && line.compare(tab, std::string::npos, tail) == 0) {
        ids.push_back(line.substr(0, tab));
      }
      start = end + 1;
    }
    return ids;
  }

  std::string exe_;
  std::vector<std::string> runner_;
  std::string dir_;
  std::unique_ptr<VictimSet> victims_;
};

#endif

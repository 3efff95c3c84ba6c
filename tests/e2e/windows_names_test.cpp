// End-to-end tests of the Windows build under Wine: names beyond the ANSI code page, the banner
// from a directory that the code page cannot spell, and processes that refuse rights through
// access lists of their own, which Wine then checks (it grants every right to a process that
// has none).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/end_to_end.h"
#include "tests/e2e/process_runner.h"

namespace {

class WindowsProcesses : public EndToEnd {
 protected:
  void SetUp() override {
    if (!ForWindows()) GTEST_SKIP() << "Windows code pages and access lists, under Wine";
    EndToEnd::SetUp();
  }
};

TEST_F(WindowsProcesses, ExecutableCarriesItsIconVersionAndManifestResources) {
  const std::string pe = ReadFileBytes(exe_);
  size_t count = 0;
  const size_t entries = PeResourceTypes(pe, &count);
  ASSERT_NE(entries, 0u) << "no resource section";
  std::vector<std::uint32_t> types;
  for (size_t k = 0; k < count; ++k) types.push_back(Little(pe, entries + 8 * k, 4));
  // RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST.
  EXPECT_EQ(types, (std::vector<std::uint32_t>{3, 14, 16, 24}));
}

// Wine takes its ANSI code page from the Unix locale: C.UTF-8 gives 1252, ru_RU.UTF-8 gives
// 1251. The Russian one is made once, into a directory of the run's own, removed at the end.
class RussianLocale : public testing::Environment {
 public:
  static std::string Directory() {
    if (directory_.empty()) {
      directory_ = MakeTempDir();
      RunResult made =
          RunProgram({"localedef", "-i", "ru_RU", "-f", "UTF-8", directory_ + "/ru_RU.UTF-8"});
      EXPECT_EQ(made.exit_status, 0) << made.out << made.err;
    }
    return directory_;
  }
  void TearDown() override {
    if (!directory_.empty()) RemoveTree(directory_);
  }

 private:
  static std::string directory_;
};
std::string RussianLocale::directory_;
testing::Environment* const russian_locale = testing::AddGlobalTestEnvironment(new RussianLocale);

struct CodePage {
  const char* locale;
  // A name in the code page's own script, and the bytes in which the code page spells it.
  const char* native_name;
  const char* native_bytes;
};

void PrintTo(const CodePage& code_page, std::ostream* out) { *out << code_page.locale; }

const CodePage CODE_PAGES[] = {
    {"C.UTF-8", "caf\xC3\xA9", "caf\xE9"},                        // 1252
    {"ru_RU.UTF-8", "\xD0\xB6\xD1\x83\xD0\xBA", "\xE6\xF3\xEA"},  // 1251: "жук"
};

class CodePageNames : public WindowsProcesses, public testing::WithParamInterface<CodePage> {
 protected:
  void SetUp() override {
    WindowsProcesses::SetUp();
    if (IsSkipped()) return;
    const std::string locale = GetParam().locale;
    if (locale != "C.UTF-8")
      locale_path_.reset(new ScopedVariable("LOCPATH", RussianLocale::Directory()));
    locale_.reset(new ScopedVariable("LC_ALL", locale));
  }
  void TearDown() override {
    locale_.reset();
    locale_path_.reset();
    WindowsProcesses::TearDown();
  }

  // Kills the victim by its name and expects that line, that status and its end.
  void ExpectKilledByName(const Victim& victim, const std::string& printed) {
    RunResult kill = Volmo({"-k", victim.name});
    EXPECT_EQ(kill.exit_status, 0) << printed;
    EXPECT_EQ(kill.out, Out("Terminating Process - " + victim.id + " : " + printed + "\n"));
    ExpectKilled(*victims_, victim);
  }

  std::unique_ptr<ScopedVariable> locale_path_, locale_;
};

// Two names that the code page spells alike, the one asked for started second, so that a
// comparison of the 8-bit names would end the first: only the one asked for ends.
TEST_P(CodePageNames, NamesThatTheCodePageSpellsAlikeAreToldApart) {
  struct Pair {
    const char *first, *second, *printed;
  } pairs[] = {
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE4\xB8\xAD\xE6\x96\x87", "??"},  // "日本", "中文"
      {"\xEF\xBC\xA1", "A", "A"},                                      // full-width "Ａ", "A"
      // With blanks, so that the target is quoted on the command line: "日 本", "中 文".
      {"\xE6\x97\xA5 \xE6\x9C\xAC", "\xE4\xB8\xAD \xE6\x96\x87", "? ?"},
  };
  for (const Pair& pair : pairs) {
    const std::string base = UniqueName("alike") + "-";
    Victim first = StartVictim(base + pair.first + ".exe");
    Victim second = StartVictim(base + pair.second + ".exe");
    EXPECT_EQ(ListedIds(base + pair.printed + ".exe"),
              (std::vector<std::string>{first.id, second.id}));
    ExpectKilledByName(second, base + pair.printed + ".exe");
    EXPECT_TRUE(victims_->IsRunning(first)) << pair.printed;
    ExpectKilledByName(first, base + pair.printed + ".exe");
  }
}

TEST_P(CodePageNames, NamesInTheCodePagesScriptArePrintedInItsBytes) {
  const std::string base = UniqueName("script") + "-";
  Victim victim = StartVictim(base + GetParam().native_name + ".exe");
  const std::string printed = base + GetParam().native_bytes + ".exe";
  EXPECT_EQ(ListedIds(printed), std::vector<std::string>{victim.id});
  ExpectKilledByName(victim, printed);
}

INSTANTIATE_TEST_SUITE_P(Wine, CodePageNames, testing::ValuesIn(CODE_PAGES),
                         [](const testing::TestParamInfo<CodePage>& info) {
                           return info.index == 0 ? std::string("Ansi1252")
                                                  : std::string("Ansi1251");
                         });

TEST_F(WindowsProcesses, BannerReadsTheVersionFromADirectoryTheCodePageCannotSpell) {
  ScopedVariable locale("LC_ALL", "C.UTF-8");
  // "Жук-日本": neither script is in code page 1252.
  const std::string directory = dir_ + "/\xD0\x96\xD1\x83\xD0\xBA-\xE6\x97\xA5\xE6\x9C\xAC";
  RunProgram({"mkdir", directory});
  CopyExecutable(exe_, directory + "/volmo.exe");
  RunResult run = Volmo({}, directory + "/volmo.exe");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), Out("Volmo Version 1, 0, 0, 2\n"));
}

// Processes that grant only some rights, through access lists of their own.
TEST_F(WindowsProcesses, ProcessesThatRefuseRightsAreListedAndKilledOnlyAsTheyAllow) {
  struct Case {
    const char* access;
    bool listed;      // query and read granted
    bool terminable;  // terminate granted
  } cases[] = {
      {"0x100001", false, true},   // synchronize and terminate only
      {"0x100000", false, false},  // nothing usable
      {"0x101410", true, false},   // query, limited query, read and synchronize
  };
  for (const Case& c : cases) {
    Victim victim =
        victims_->Start(VictimName(), VictimRunner(), {std::string("access=") + c.access});
    EXPECT_EQ(ListedIds(victim.name),
              c.listed ? std::vector<std::string>{victim.id} : std::vector<std::string>{})
        << c.access;
    const std::string cannot_open = Out("Error: Opening process: " + victim.id + "\n");
    RunResult by_name = Volmo({"-k", victim.name});
    if (c.listed) {
      EXPECT_EQ(by_name.exit_status, 255) << c.access;
      EXPECT_EQ(by_name.out, cannot_open) << c.access;
    } else {
      EXPECT_EQ(by_name.exit_status, 254) << c.access;
      EXPECT_EQ(by_name.out, Out("Process not found : " + victim.name + "\n")) << c.access;
    }
    RunResult by_id = Volmo({"-k", victim.id});
    if (c.terminable) {
      EXPECT_EQ(by_id.exit_status, 0) << c.access;
      EXPECT_EQ(by_id.out, Out("Terminating Process - " + victim.id + " : [unknown]\n"));
      ExpectKilled(*victims_, victim);
    } else {
      EXPECT_EQ(by_id.exit_status, 255) << c.access;
      EXPECT_EQ(by_id.out, cannot_open) << c.access;
      EXPECT_TRUE(victims_->IsRunning(victim)) << c.access;
    }
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "process/process_list.h"
#include "tests/fake/fake_process_table.h"
#include "tests/unit/capture.h"

namespace {

class Listing : public testing::Test {
 protected:
  void SetUp() override { FakeReset(); }
  void TearDown() override { EXPECT_EQ(FakeOpenHandleCount(), 0) << "a handle was left open"; }
};

TEST_F(Listing, PrintsEveryOpenableProcessInSnapshotOrder) {
  FakeAddProcess(FakeNamedProcess(4, "System"));
  FakeProcess denied = FakeNamedProcess(8, "secret.exe");
  denied.grants_read = false;
  FakeAddProcess(denied);
  FakeAddProcess(FakeNamedProcess(4000000000u, "big.exe"));  // printed as a signed number
  FakeProcess no_modules = FakeNamedProcess(12, "zombie.exe");
  no_modules.modules_readable = false;
  FakeAddProcess(no_modules);
  FakeProcess read_fails = FakeNamedProcess(16, "flaky.exe");
  read_fails.image_name_fails = true;
  FakeAddProcess(read_fails);
  FakeAddProcess(FakeNamedProcess(3, "a b%s.exe"));

  CapturedRun run = RunCaptured(ListProcesses);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.output,
            "4\tSystem\n"
            "-294967296\tbig.exe\n"
            "12\t[unknown]\n"  // never the name of the process before it
            "16\t[unknown]\n"
            "3\ta b%s.exe\n");
}

TEST_F(Listing, OpensForQueryAndReadOneAtATimeAndClosesEach) {
  FakeAddProcesses(100, 5, "p");
  FakeProcess denied = FakeNamedProcess(200, "denied.exe");
  denied.grants_read = false;
  FakeAddProcess(denied);
  RunCaptured(ListProcesses);
  std::vector<FakeCall> opens = FakeCallsOf(FAKE_OPEN);
  ASSERT_EQ(opens.size(), 6u);
  for (const FakeCall& open : opens) EXPECT_EQ(open.access, 0x0410u);
  EXPECT_EQ(FakeCallsOf(FAKE_CLOSE).size(), 5u);
  EXPECT_EQ(FakeOpenHandleCount(), 0);
  EXPECT_EQ(FakeMostHandlesOpenAtOnce(), 1);
  EXPECT_TRUE(FakeCallsOf(FAKE_TERMINATE).empty());
}

TEST_F(Listing, SnapshotGrowsPastTheFirstCapacity) {
  FakeAddProcesses(1000, 500, "p");
  CapturedRun run = RunCaptured(ListProcesses);
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 500);
  EXPECT_NE(run.output.find("1499\tp499.exe\n"), std::string::npos);
  // 200, then 400, then 800 ids: the last buffer was not filled.
  std::vector<FakeCall> enums = FakeCallsOf(FAKE_ENUM);
  ASSERT_EQ(enums.size(), 3u);
  EXPECT_EQ(enums[0].id, 800u);
  EXPECT_EQ(enums[2].id, 3200u);
}

TEST_F(Listing, SnapshotOfExactlyTheFirstCapacityAsksOnceMore) {
  FakeAddProcesses(1, 200, "p");
  std::vector<DWORD> snapshot;
  EXPECT_TRUE(TakeProcessSnapshot(&snapshot));
  EXPECT_EQ(snapshot.size(), 200u);
  EXPECT_EQ(FakeCallsOf(FAKE_ENUM).size(), 2u);
}

TEST_F(Listing, FailedEnumerationIsNoSnapshotNotAnEmptyOne) {
  FakeAddProcesses(1, 3, "p");
  FakeSetEnumerationError(2, "No such file or directory");
  std::vector<DWORD> snapshot = {7, 8};
  EXPECT_FALSE(TakeProcessSnapshot(&snapshot));
  EXPECT_TRUE(snapshot.empty());
  // The fake reports a full buffer as it fails: the snapshot must not grow on it.
  EXPECT_EQ(FakeCallsOf(FAKE_ENUM).size(), 1u);

  FakeReset();  // a system that works but shows no process
  EXPECT_TRUE(TakeProcessSnapshot(&snapshot));
  EXPECT_TRUE(snapshot.empty());
}

TEST_F(Listing, ByteCountIsRoundedDownToWholeIds) {
  FakeAddProcesses(1, 3, "p");
  FakeSetExtraBytesReported(3);
  DWORD ids[MAX_PROCESS_IDS];
  DWORD count = 0;
  EXPECT_TRUE(EnumProcessIds(ids, sizeof(ids), &count));
  EXPECT_EQ(count, 3u);
}

// Control characters print as "?". Where printed names are UTF-8 (Linux) that includes the C1
// controls, C2 80 to C2 9F, each pair as one "?"; in the ANSI code page (Windows) those bytes
// are printable and stay. Every other byte from 0x80 up stays on both.
TEST(MakeNamePrintable, ReplacesEachControlCharacterWithOneQuestionMark) {
  struct Case {
    const char* name;
    const char* utf8;  // printed where names are UTF-8
    const char* ansi;  // printed in the ANSI code page
  } cases[] = {
      {"tab\tnl\ncr\resc\x1b[1mdel\x7f", "tab?nl?cr?esc?[1mdel?", "tab?nl?cr?esc?[1mdel?"},
      {"csi\xC2\x9B"
       "2J",
       "csi?2J",
       "csi\xC2\x9B"
       "2J"},
      {"nel\xC2\x85x", "nel?x", "nel\xC2\x85x"},
      {"\xC2\x80\xC2\x9F", "??", "\xC2\x80\xC2\x9F"},
      {"caf\xC3\xA9 nb\xC2\xA0sp lone\x80 \xE2\x82\xAC",
       "caf\xC3\xA9 nb\xC2\xA0sp lone\x80 \xE2\x82\xAC",
       "caf\xC3\xA9 nb\xC2\xA0sp lone\x80 \xE2\x82\xAC"},
      {"\xC2\xC2\x9B\xE2\xC2\x85", "\xC2?\xE2?", "\xC2\xC2\x9B\xE2\xC2\x85"},  // after lone bytes
      {"\xC2\x7F end\xC2", "\xC2? end\xC2", "\xC2? end\xC2"},
      {"\x9B\x85", "\x9B\x85", "\x9B\x85"},  // the C1 code points as single bytes are not UTF-8
  };
  for (const Case& c : cases) {
    char name[MAX_PATH];
    std::strcpy(name, c.name);
    MakeNamePrintable(name);
    EXPECT_EQ(std::string(name), PRINTED_NAMES_ARE_UTF8 ? c.utf8 : c.ansi) << c.utf8;
  }
}

// A name is read whole or not at all: one that does not fit the buffer with its zero is
// "[unknown]", never cut, and neither is one whose full path does not fit; a handle with terminate
// rights alone reads none.
TEST(GetProcessName, ReadsTheWholeNameOrNone) {
  FakeReset();
  FakeAddProcess(FakeNamedProcess(1, std::string(NAME_SIZE - 1, 'n')));
  FakeAddProcess(FakeNamedProcess(2, std::string(NAME_SIZE, 'n')));
  FakeAddProcess(FakeNamedProcess(3, std::string(MAX_LONG_PATH, 'p')));
  FakeAddProcess(FakeNamedProcess(4, "kill-only.exe"));
  struct Case {
    DWORD id;
    DWORD access;
    std::string name;
  } cases[] = {
      {1, 0x0410, std::string(NAME_SIZE - 1, 'n')},
      {2, 0x0410, "[unknown]"},
      {3, 0x0410, "[unknown]"},
      {4, 0x0001, "[unknown]"},
  };
  for (const Case& c : cases) {
    std::vector<char> name(NAME_SIZE, 'Z');
    std::vector<NATIVECHAR> native_name(NAME_SIZE, 'Z');
    HANDLE process = OpenProcess(c.access, FALSE, c.id);
    GetProcessName(process, name.data(), NAME_SIZE);
    GetProcessNativeName(process, native_name.data(), NAME_SIZE);
    CloseHandle(process);
    EXPECT_EQ(std::string(name.data()), c.name) << c.id;
    EXPECT_EQ(std::basic_string<NATIVECHAR>(native_name.data()), NativeText(c.name)) << c.id;
  }
}

}  // namespace

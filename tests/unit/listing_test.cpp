#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/standard_output.h"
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
  const int count = static_cast<int>(FIRST_SNAPSHOT_CAPACITY) + 500;
  FakeAddProcesses(1000, count, "p");
  std::vector<DWORD> snapshot;
  EXPECT_TRUE(TakeProcessSnapshot(&snapshot));
  ASSERT_EQ(snapshot.size(), static_cast<size_t>(count));
  EXPECT_EQ(snapshot.back(), 1000u + static_cast<DWORD>(count) - 1);
  // The first room was filled, so the system was asked afresh with twice the room.
  std::vector<FakeCall> enums = FakeCallsOf(FAKE_ENUM);
  ASSERT_EQ(enums.size(), 2u);
  EXPECT_EQ(enums[0].id, FIRST_SNAPSHOT_CAPACITY * 4);
  EXPECT_EQ(enums[1].id, FIRST_SNAPSHOT_CAPACITY * 8);
}

TEST_F(Listing, OneEnumerationSeesATypicalMachine) {
  FakeAddProcesses(1000, 4000, "p");
  CapturedRun run = RunCaptured(ListProcesses);
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 4000);
  EXPECT_NE(run.output.find("4999\tp3999.exe\n"), std::string::npos);
  EXPECT_EQ(FakeCallsOf(FAKE_ENUM).size(), 1u);
}

TEST_F(Listing, SnapshotOfExactlyTheFirstCapacityAsksOnceMore) {
  FakeAddProcesses(1, static_cast<int>(FIRST_SNAPSHOT_CAPACITY), "p");
  std::vector<DWORD> snapshot;
  EXPECT_TRUE(TakeProcessSnapshot(&snapshot));
  EXPECT_EQ(snapshot.size(), FIRST_SNAPSHOT_CAPACITY);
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
  DWORD ids[200];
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
      {"caf\xC3\xA9 nb\xC2\xA0sp \xE2\x82\xAC", "caf\xC3\xA9 nb\xC2\xA0sp \xE2\x82\xAC",
       "caf\xC3\xA9 nb\xC2\xA0sp \xE2\x82\xAC"},
      {"\xC2\xC2\x9B\xE2\xC2\x85", "\xC2?\xE2?", "\xC2\xC2\x9B\xE2\xC2\x85"},  // after lone bytes
      {"\xC2\x7F end\xC2", "\xC2? end\xC2", "\xC2? end\xC2"},
      // A byte 0x80 to 0x9F that no UTF-8 sequence holds is a C1 control to an 8-bit terminal.
      {"\x9B"
       "2J lone\x80",
       "?2J lone?",
       "\x9B"
       "2J lone\x80"},
      {"\xC0\x9B \xED\xA0\x80", "\xC0? \xED\xA0?", "\xC0\x9B \xED\xA0\x80"},  // ill-formed
      // Bidirectional overrides, embeddings and isolates, and invisible characters.
      {"\xE2\x80\xAE"
       "dhss",
       "?dhss",
       "\xE2\x80\xAE"
       "dhss"},
      {"sshd\xE2\x80\x8B", "sshd?", "sshd\xE2\x80\x8B"},
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8"
       "\xE2\x81\xA9",
       "????????",
       "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8"
       "\xE2\x81\xA9"},
      {"a\xE2\x81\xA0"
       "b\xEF\xBB\xBF"
       "c\xE2\x80\xA8"
       "d\xE2\x80\xA9"
       "e\xE2\x80\x8E"
       "f\xE2\x80\x8F"
       "g\xD8\x9C",
       "a?b?c?d?e?f?g?",
       "a\xE2\x81\xA0"
       "b\xEF\xBB\xBF"
       "c\xE2\x80\xA8"
       "d\xE2\x80\xA9"
       "e\xE2\x80\x8E"
       "f\xE2\x80\x8F"
       "g\xD8\x9C"},
      // Well-formed text stays exactly as it is, continuation bytes 0x80 to 0x9F included:
      // ě, ğ, Hebrew, Arabic, the joiners, an emoji.
      {"\xC4\x9B\xC4\x9F \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 "
       "a\xE2\x80\x8D"
       "b\xE2\x80\x8C"
       "c \xF0\x9F\x98\x80",
       "\xC4\x9B\xC4\x9F \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 "
       "a\xE2\x80\x8D"
       "b\xE2\x80\x8C"
       "c \xF0\x9F\x98\x80",
       "\xC4\x9B\xC4\x9F \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 "
       "a\xE2\x80\x8D"
       "b\xE2\x80\x8C"
       "c \xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    char name[MAX_PATH];
    std::strcpy(name, c.name);
    const size_t length = MakeNamePrintable(name);
    EXPECT_EQ(std::string(name), PrintedNamesAreUtf8() ? c.utf8 : c.ansi) << c.utf8;
    EXPECT_EQ(length, std::strlen(name)) << c.utf8;
  }
}

TEST(MakeNamePrintable, ReplacesEachHiddenUtf16CharacterWithOneQuestionMark) {
  struct Case {
    std::wstring name;
    std::wstring printed;
  } cases[] = {
      {L"esc\x1B[2Jnel\x85"
       L"csi\x9B",
       L"esc?[2Jnel?csi?"},
      {L"\x202E"
       L"dhss sshd\x200B",
       L"?dhss sshd?"},
      {L"\x202A\x202B\x202C\x202D\x2066\x2067\x2068\x2069\x2060\xFEFF\x2028\x2029\x200E\x200F"
       L"\x061C",
       L"???????????????"},
      {L"\x011B\x20AC\x011F \x05E9\x05DC\x05D5\x05DD a\x200D"
       L"b\x200C"
       L"c \xE9\xA0",
       L"\x011B\x20AC\x011F \x05E9\x05DC\x05D5\x05DD a\x200D"
       L"b\x200C"
       L"c \xE9\xA0"},
  };
  for (Case& c : cases) {
    std::wstring name = c.name;
    MakeNamePrintable(&name[0]);
    EXPECT_EQ(name, c.printed);
  }
}

// A listing line is written without a format, and must hold the bytes that "%i\t%s\n" gives, at
// every number of digits and sign, in the one buffer that formatted printing fills.
TEST(ListingLine, HoldsWhatTheFormattedPrintWouldInOrderWithIt) {
  const struct Case {
    int id;
    std::string name;
  } cases[] = {
      {0, "a"},
      {9, ""},
      {10, "a b%s.exe"},
      {99, "x"},
      {100, "x"},
      {4194304, "pid"},
      {INT_MAX, "highest"},
      {-1, "4294967295"},
      {INT_MIN, "2^31"},
      {12, std::string(NAME_SIZE - 1, 'n')},  // longer than the line's own buffer
  };
  CapturedRun run = RunCaptured([&] {
    BeginStandardOutput();
    for (const Case& c : cases) {
      PrintOutput("<");
      PrintOutputListingLine(c.id, c.name.c_str(), c.name.size(), NativeText(c.name).c_str());
    }
    return EndStandardOutput() ? 0 : 1;
  });
  std::string expected;
  for (const Case& c : cases) {
    char head[16];
    std::snprintf(head, sizeof(head), "%i\t", c.id);
    expected += "<" + (head + c.name) + "\n";
  }
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.output, expected);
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

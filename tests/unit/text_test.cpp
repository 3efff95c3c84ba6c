#include <gtest/gtest.h>

#include <string>

#include "process/kill_command.h"
#include "process/text_compare.h"

TEST(EqualsIgnoringCase, FoldsOnlyAsciiCapitals) {
  struct Case {
    std::string left, right;
    bool equal;
  } cases[] = {
      {"notepad.exe", "NOTEPAD.EXE", true},
      {"-K", "-k", true},
      {"AZaz@[`{", "azAZ@[`{", true},  // neighbours of A-Z and a-z are not letters
      {"@", "`", false},
      {"[", "{", false},
      {"notepad", "notepad.exe", false},
      {"notepad.exe", "notepad", false},
      {"", "", true},
      {"", "a", false},
      {"\xC4rger", "\xE4rger", false},  // Latin-1 capital and small A-umlaut: no fold above 0x7F
      {"\xC4RGER", "\xC4rger", true},
      {"\xC3\x84", "\xC3\xA4", false},  // the same in UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoringCase(c.left.c_str(), c.right.c_str()), c.equal)
        << '"' << c.left << "\" vs \"" << c.right << '"';
  }
}

// Windows compares names in UTF-16: the same fold, A-Z only.
TEST(EqualsIgnoringCase, FoldsOnlyAsciiCapitalsInUtf16) {
  struct Case {
    std::wstring left, right;
    bool equal;
  } cases[] = {
      {L"notepad.exe", L"NOTEPAD.EXE", true},
      {L"@[`{", L"`{@[", false},
      {L"\xFF21", L"A", false},       // full-width A is not A
      {L"\xFF21", L"\xFF41", false},  // nor the capital of full-width a
      {L"\x00C9", L"\x00E9", false},  // nor is E-acute folded
      {L"\x65E5\x672C", L"\x4E2D\x6587", false},
      {L"a", L"a\x0100", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoringCase(c.left.c_str(), c.right.c_str()), c.equal);
  }
}

// A target is an id only when the whole of it is: white space, one optional sign, digits, white
// space, with digits that denote a 32-bit id. Each case runs through both forms of the rule (8-bit,
// and UTF-16 unit for unit).
TEST(ParseProcessId, OnlyAWholeIdIsAnId) {
  struct Case {
    const char* target;
    bool is_id;
    int id;
  } cases[] = {
      {"42", true, 42},
      {" 42", true, 42},
      {"42 ", true, 42},
      {"\t\n\v\f\r 42 \r\n", true, 42},
      {"+7", true, 7},
      {"007", true, 7},
      {"-5", true, -5},
      {" -5\t", true, -5},
      {"4294967295", true, -1},
      {"2147483648", true, -2147483647 - 1},
      {"+4294967295", true, -1},
      {"00000000004294967295", true, -1},
      {"-2147483648", true, -2147483647 - 1},
      // Beyond 32 bits: names, never the id they would wrap to.
      {"4294967296", false, 0},
      {"4294967297", false, 0},
      {"4294967300", false, 0},
      {"-4294967291", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"184467440737095516161", false, 0},  // 2^64 * 10 + 1 wraps a 64-bit sum to 1
      {"0", true, 0},
      {"-0", true, 0},
      // Names, however many digits they begin with.
      {"7z.exe", false, 0},
      {"360Tray.exe", false, 0},
      {"1Password.exe", false, 0},
      {"2to3", false, 0},
      {"123abc", false, 0},
      {"12 34", false, 0},
      {"+5x", false, 0},
      {"380-app.exe", false, 0},
      {"42.", false, 0},
      {"0x1A", false, 0},
      {"--5", false, 0},
      {"+-5", false, 0},
      {"- 5", false, 0},
      {"+", false, 0},
      {" ", false, 0},
      {"", false, 0},
      {"notepad.exe", false, 0},
      {"\xA0"
       "42",
       false, 0},  // only ASCII white space counts
      {"42\xA0", false, 0},
  };
  for (const Case& c : cases) {
    int id = 12345;
    EXPECT_EQ(ParseProcessId(c.target, &id), c.is_id) << '"' << c.target << '"';
    EXPECT_EQ(id, c.is_id ? c.id : 12345) << '"' << c.target << '"';
    std::wstring wide;
    for (const char* p = c.target; *p != 0; ++p) wide += static_cast<unsigned char>(*p);
    id = 12345;
    EXPECT_EQ(ParseProcessId(wide.c_str(), &id), c.is_id) << '"' << c.target << '"';
    EXPECT_EQ(id, c.is_id ? c.id : 12345) << '"' << c.target << '"';
  }
}

// In UTF-16 only the ASCII digits and white space count: the ANSI code page spells full-width
// digits as digits and the ideographic space as a space, but the user typed a name.
TEST(ParseProcessId, FullWidthDigitsAndIdeographicSpaceMakeANameInUtf16) {
  for (const wchar_t* target : {L"\xFF13\xFF16\xFF18-app.exe", L"\xFF14\xFF12", L"4\xFF12",
                                L"\x3000"
                                L"42",
                                L"42\x3000",
                                L"\xFF0D"
                                L"5"}) {
    int id = 12345;
    EXPECT_FALSE(ParseProcessId(target, &id));
    EXPECT_EQ(id, 12345);
  }
}
